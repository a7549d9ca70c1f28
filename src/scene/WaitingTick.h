#pragma once

#include "scene/StillBlackMark.h"

namespace nokto {

// The main tick asleep while nothing is black (ControllerWaitingTick.cpp): the step it last ran and the step
// its timer is set for, and whether the mode settings were applied on a waiting step with nothing changed
// since, so that the next whole second would find them as they are.
struct WaitingTick {
    TickSleep sleep;
    bool modeSettingsSettled = false;
};

} // namespace nokto
