#pragma once

#include "common/CoveredScreens.h"
#include "platform/Defaults.h"
#include "platform/Screens.h"

#include <string>
#include <vector>

namespace nokto {

// Brings the stored screen choices in line with the connected screens: the screens left uncovered gain the
// keys of the screens they name, and a main screen given by name is stored by key. A setting is written
// only when its value changes.
void reconcileScreenChoices(Defaults& defaults, const std::vector<ScreenInfo>& screens);

} // namespace nokto
