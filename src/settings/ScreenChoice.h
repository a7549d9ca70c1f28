#pragma once

#include "platform/Defaults.h"
#include "platform/Screens.h"

#include <string>
#include <vector>

namespace nokto {

// Whether the black covers the screen with `key`: it is not among the keys monitorsOff and monitorsOn leave
// uncovered.
bool screenChosen(const Defaults& defaults, const std::vector<ScreenInfo>& screens, const std::string& key);

// Turns the stored choice of one screen over. monitorsOff keeps its name entries and the keys of unplugged
// screens (and gains the keys its names stand for); monitorsOn gains the key of a screen chosen again and
// loses that of a screen left alone, so no entry is ever in both lists.
void flipScreenChoice(Defaults& defaults, const std::vector<ScreenInfo>& screens, const std::string& key);

} // namespace nokto
