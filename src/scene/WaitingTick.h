#pragma once

#include "scene/StillBlackMark.h"

#include <cstdint>
#include <optional>

namespace nokto {

// What the last tracking of the active window saw: the window list's change count and the app in front.
struct ActiveWindowTrack {
    std::optional<std::uint64_t> windowChanges;
    std::optional<std::int32_t> frontApp;
};

// The main tick asleep while nothing is black (ControllerWaitingTick.cpp): the step it last ran and the step
// its timer is set for; whether the mode settings, and the housekeeping of the whole seconds, ran on a
// waiting step with nothing changed since, so that the next whole second would find them as they are;
// whether the desktop tells of trust and accessibility changes; what the active window's tracking saw; and
// whether a notice left the media pass something to do that its readings do not show (a hold to take again).
struct WaitingTick {
    TickSleep sleep;
    bool modeSettingsSettled = false;
    bool wholeSecondSettled = false;
    bool mediaPassOwed = false;
    bool trustTold = false;
    std::optional<ActiveWindowTrack> tracked;
};

} // namespace nokto
