#pragma once

#include "platform/Screens.h"

#include <string>

namespace nokto {

// A display's stable key ("displayUUID:" and its UUID, else "displayID:" and its number) and its system
// name. Settings that name a screen store the key.
struct DisplayIdentity {
    std::string id;
    std::string name;
    friend bool operator==(const DisplayIdentity&, const DisplayIdentity&) = default;
};

// The screen's identity, remembered per display number for the run so that a screen keeps the key and
// name it was first seen with. A remembered identity is used only while the display still reports the
// same UUID: another monitor plugged into the same connector gets its own key.
DisplayIdentity displayIdentity(const ScreenInfo& screen);

} // namespace nokto
