// The Smoothness choice turned into rates: the settings window's own and what each display shows.
#include "settings/Smoothness.h"

#include "settings/RefreshRateTexts.h"

#include <algorithm>
#include <cmath>

namespace nokto {

// The screen's rate is settled first and caps every choice: 120 on a 60 Hz screen gives 60, and 0
// gives 30 on a 144 Hz screen but 24 on a slower one counted as 24.
int settingsMotionFPS(int frameRate, int screenMaxFPS, bool noScreen, int highestConnectedFPS) {
    int screen = 0;
    if (noScreen || screenMaxFPS < 1)
        screen = highestConnectedFPS > 0 ? std::max(highestConnectedFPS, 24) : 60;
    else
        screen = std::max(screenMaxFPS, 24);
    if (frameRate == 0)
        return std::min(screen, 30);
    const int wanted = frameRate < 0 ? screen : frameRate;
    return std::min(wanted, screen);
}

std::optional<std::string> smoothnessReadout(const std::vector<DisplayRefreshProfile>& profiles, int frameRate,
                                             bool spanish) {
    if (profiles.empty())
        return std::nullopt;
    // The sentence that explains a capped or best-for-the-screen rate says more than the list of rates.
    if (std::optional<std::string> sentence = refreshRateText(profiles, frameRate, spanish))
        return sentence;
    // A negative choice leaves this unused, since each display then shows its own rate.
    const std::int64_t target = frameRate == 0 ? 30 : frameRate;
    std::string text = spanish ? "Pantallas: " : "Displays: ";
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const DisplayRefreshProfile& p = profiles[i];
        const std::int64_t active = p.activeMaxHz;
        const std::int64_t supported = p.supportedMaxHz;
        const std::int64_t least = std::max<std::int64_t>(active, 24);
        const std::int64_t shown = frameRate >= 0 ? std::min(target, least) : least;
        if (i > 0)
            text += " · ";
        text += p.name + ": ";
        // The short form needs a display already running at both the shown rate and its best. At
        // 60 of a possible 120 with 60 chosen, the text is "60 Hz (up to 120 Hz)".
        if (active == shown && active >= supported)
            text += std::to_string(active) + " Hz";
        else
            text += std::to_string(shown) + " Hz (" + (spanish ? "hasta " : "up to ") +
                    std::to_string(std::max(active, supported)) + " Hz)";
    }
    return text;
}

bool smoothnessNotice(const std::vector<DisplayRefreshProfile>& profiles, int frameRate) {
    if (frameRate <= 0)
        return false;
    return std::any_of(profiles.begin(), profiles.end(),
                       [frameRate](const DisplayRefreshProfile& p) { return p.activeMaxHz < frameRate; });
}

} // namespace nokto

namespace nokto {

// Films are tested first, so a stored calm flag has no effect while they are off.
double motionChoice(MotionSettings stored) {
    if (!stored.films)
        return 0;
    return stored.minimal ? 1 : 2;
}

// Off gives films false and calm true, which motionChoice still reads as 0; all three choices
// survive the round trip.
MotionSettings motionSettingsFor(double choice) { return {choice > 0, choice < 2}; }

} // namespace nokto
