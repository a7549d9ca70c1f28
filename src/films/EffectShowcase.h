#pragma once

#include "common/WakeEffect.h"
#include "platform/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace nokto {

// The showcase cycle of a going-dark effect in the settings window: awake for 0.7 s, going dark over the
// effect's scaled length, pure black for 1.1 s, awake for 0.5 s.
struct EffectShowcaseCycle {
    double d = 0;     // scaled effect length
    double b = 0;     // end of going dark
    double e = 0;     // end of pure black
    double c = 0;     // cycle length
    double still = 0; // the time a standing sample rests at

    static EffectShowcaseCycle of(WakeEffect effect, double speed);

    // The phase named at cycle time t: "AWAKE", "GOING DARK" or "PURE OLED BLACK" (instant has no going dark).
    std::string_view caption(WakeEffect effect, double t) const;
    // How far through the cycle t is, 0…1.
    double progress(double t) const;
    // How far the screen has gone dark at cycle time t: 0 awake, 1 black.
    double darkness(WakeEffect effect, double t) const;
    // The cycle time shown at `now` for a cycle begun at `origin`, cut to whole frames of `fps`.
    double runningTime(Seconds now, Seconds origin, int fps) const;
};

// The effect length as the time pill shows it: "0.00s" for instant, else the scaled length with two decimals.
std::string showcaseTimeText(WakeEffect effect, double speed);
// The time pill: the length, " · ", the frame rate and " Hz".
std::string showcaseTimePill(WakeEffect effect, double speed, int motionFPS);
// The rate the overlay is drawn and counted at: never below 24 a second.
int showcaseFrameRate(int motionFPS);

// When a card's cycle began, kept for the card's lifetime.
class EffectPreviewEpoch {
public:
    // A card coming on screen starts at its recorded play, else now.
    EffectPreviewEpoch(std::optional<Seconds> playDate, Seconds now) : m_origin(playDate.value_or(now)) {}
    Seconds origin() const { return m_origin; }
    // The card came into focus: its cycle starts from the beginning.
    void focused(Seconds now) { m_origin = now; }
    // A new play was recorded at `date`: an automatic replay within 0.6 s of the running cycle on the card in
    // focus keeps the cycle, anything else restarts it at the play.
    void playRecorded(Seconds date, bool manual, bool activeSlide);

private:
    Seconds m_origin;
};

} // namespace nokto
