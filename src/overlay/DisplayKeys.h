#pragma once

#include "platform/Screens.h"

#include <cstdint>
#include <map>
#include <string>

namespace nokto {

// The key of a display's black: its display number, or, for a screen that reports none, a stand-in number
// of its own taken from the screen's stable identity and kept for the run. Without it every such screen
// would share display 0, and their black would overwrite each other's.
class DisplayKeys {
public:
    std::uint32_t keyFor(const ScreenInfo& screen);

private:
    std::map<std::string, std::uint32_t> m_standIns;
};

} // namespace nokto
