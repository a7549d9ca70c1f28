#pragma once

#include "settings/DisplayRefreshProfiles.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The frame rate the settings window animates at, from the "frameRate" choice (0: 30 a second, negative: the
// screen's best, else that rate capped by the screen), the maximum rate of the window's screen, and whether
// the window has no screen; then the highest rate among the connected screens stands in (0 when none is
// connected, which counts as 60). Every screen rate counts as at least 24.
int settingsMotionFPS(int frameRate, int screenMaxFPS, bool noScreen, int highestConnectedFPS);

// The per-display line under the Smoothness chips: the screens' rate sentence when there is one, else the
// list of rates ("Displays: Studio: 60 Hz (up to 120 Hz)"); none without displays.
std::optional<std::string> smoothnessReadout(const std::vector<DisplayRefreshProfile>& profiles, int frameRate,
                                             bool spanish);

// Whether a display runs below the chosen rate now (never for 30 a second or the screen's best).
bool smoothnessNotice(const std::vector<DisplayRefreshProfile>& profiles, int frameRate);

} // namespace nokto

namespace nokto {

// The "Motion in this window" choice: Full 2 (films on, calm off), Calm 1 (films on, calm on), Off 0 (films
// off, whatever calm says). Picking writes films = value > 0 and calm = value < 2.
struct MotionSettings {
    bool films = true;
    bool minimal = false;
    friend bool operator==(const MotionSettings&, const MotionSettings&) = default;
};
double motionChoice(MotionSettings stored);
MotionSettings motionSettingsFor(double choice);

} // namespace nokto
