#pragma once

#include "platform/Screens.h"

#include <string>

namespace nokto {

// The stable key of a display, as settings store it: "displayUUID:" and the display's UUID, else
// "displayID:" and its display number. Keys compare as exact texts; the scene engine's display identities
// use this same function so that every stored key means the same screen.
std::string screenKey(const ScreenInfo& screen);

} // namespace nokto
