#pragma once

#include "platform/Defaults.h"
#include "platform/Screens.h"

#include <string>
#include <vector>

namespace nokto {

// A stored main-screen choice in its lasting form: a connected screen's key stays, a connected screen's name
// becomes that screen's key, anything else stays as it is (the screen may come back).
std::string canonicalScreenKey(const std::string& stored, const std::vector<ScreenInfo>& screens);

// Brings the stored screen choices in line with the connected screens: the screens left uncovered gain the
// keys of the screens they name, and a main screen given by name is stored by key. A setting is written
// only when its value changes.
void reconcileScreenChoices(Defaults& defaults, const std::vector<ScreenInfo>& screens);

} // namespace nokto
