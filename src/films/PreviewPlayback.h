#pragma once

#include "platform/Clock.h"
#include "platform/Subscribers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace nokto {

class Appearance;
class Defaults;
class RunLoop;

// Who started a play: the user (a tap, a chip), or the window itself (on appear, on hover, by a timer).
enum class PreviewStart { automatic, manual };

// The motion settings that decide which previews may play.
struct PreviewMotion {
    bool films = true;         // films and previews are shown at all
    bool calm = false;         // calm motion of the settings window
    bool reduceMotion = false; // the desktop's Reduce Motion preference
    // Films on and neither calm nor Reduce Motion: previews play by themselves.
    bool full() const { return films && !calm && !reduceMotion; }
};

// The one record of which previews (mode films and going-dark effect previews) are playing and since when, so
// a view rebuilt in the middle of a play keeps its place. A play ends by itself after its length; lowering the
// motion drops the automatic plays. Film keys are "film." and the film's raw value; an effect preview is keyed
// by the effect's raw value. Main thread only.
class PreviewPlayback {
public:
    PreviewPlayback(const Clock& clock, RunLoop& runLoop, const Defaults& defaults, const Appearance& appearance);
    ~PreviewPlayback();
    PreviewPlayback(const PreviewPlayback&) = delete;
    PreviewPlayback& operator=(const PreviewPlayback&) = delete;

    // Each key's start, in the clock's uptime.
    const std::map<std::string, Seconds>& playing() const { return m_playing; }
    const std::set<std::string>& automaticPreviews() const { return m_automatic; }
    // Moves on whenever pending automatic effect previews are to be dropped.
    std::uint64_t effectPreviewGeneration() const { return m_effectPreviewGeneration; }
    // The clock the starts are read from; views read their film time from it too.
    Seconds now() const { return m_clock.uptime(); }

    // The motion settings, fresh on every call.
    PreviewMotion readPreviewMotion() const;
    // Brings the plays in line with the motion settings: films off drops every play, calm or Reduce Motion
    // drops the automatic ones.
    void settlePreviewsForMotion();
    // Records a play of `seconds` under `key`, replacing an earlier one, and ends it after that long.
    void playPreview(const std::string& key, PreviewStart start, Seconds seconds);
    // Ends the play of `key` if it is still the one that began at `startedAt`.
    void finishPreview(const std::string& key, Seconds startedAt);
    // Plays the going-dark preview of the effect named `rawValue` with the effect length `seconds`: the
    // effect's scaled length and the rest of the preview cycle.
    void playEffectPreview(const std::string& rawValue, PreviewStart start, Seconds seconds);
    // The window closed: every play ends and pending automatic effect previews are dropped.
    void stopAll();
    // Drops pending automatic effect previews.
    void bumpEffectPreviewGeneration() { ++m_effectPreviewGeneration; }

    // Told after every change of `playing`.
    SubscriptionId onPlayingChange(std::function<void()> handler) { return m_changes.subscribe(std::move(handler)); }
    void unsubscribe(SubscriptionId id) { m_changes.unsubscribe(id); }

private:
    void removePlays(const std::set<std::string>& keys);

    const Clock& m_clock;
    RunLoop& m_runLoop;
    const Defaults& m_defaults;
    const Appearance& m_appearance;
    std::map<std::string, Seconds> m_playing;
    std::set<std::string> m_automatic;
    std::uint64_t m_effectPreviewGeneration = 0;
    Subscribers<> m_changes;
    // Scheduled finishes hold this weakly, so a record that is gone by then is left alone.
    std::shared_ptr<PreviewPlayback*> m_self;
};

// The length of an effect preview's play for the effect length `seconds`: the effect's scaled length
// (`seconds` / 0.4 times its going-dark factor; `seconds` itself for instant and fade), then 0.7 s awake,
// 1.1 s black and 0.5 s awake.
Seconds effectPreviewLength(std::string_view effectRawValue, Seconds seconds);

} // namespace nokto
