#pragma once

#include "activity/DisplayAwake.h"
#include "platform/Clock.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// Activity monitoring's own state, main thread only: the two display locks of the program and what
// decides them, the microphone's users and an agent waiting for the person.
struct ActivityState {
    // Held while the screens may rest in black without the displays going to sleep.
    DisplayAwake stayAwakeAssertion;
    // Held while media plays or the microphone is in use.
    DisplayAwake awake;
    // Since when only browser sound plays while nobody watches it.
    std::optional<WallTime> audioUnwatchedSince;
    // A failure to take each lock is logged once, until the lock is taken again.
    bool stayAwakeFailureLogged = false;
    bool awakeFailureLogged = false;
    // Names of the apps using the microphone, and whether it was held open past the dictation limit.
    std::vector<std::string> micNow;
    bool micHeldOpen = false;
    // Since when the microphone has been in use without a break, and the last poll that saw dictation.
    std::optional<WallTime> micSince;
    WallTime lastMicUse = distantPast;
};

} // namespace nokto
