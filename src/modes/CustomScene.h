#pragma once

#include "common/WindowInfo.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace nokto {

// The Keep or Vanish mark of a window in Custom mode.
enum class CustomAction { keep, vanish };

// A vanished Custom window shown for a moment, with its visible pieces in screen coordinates.
struct CustomReveal {
    WindowInfo window;
    std::vector<Rect> pieces;
};

// What Custom mode holds while it runs: its windows front to back, their marks, the reveals, whether it
// runs as an away black-out and whether unmarked windows go dark.
struct CustomScene {
    bool running = false;
    bool away = false;
    bool restDark = true;
    std::vector<WindowInfo> windows;
    std::map<std::uint32_t, CustomAction> actions;
    std::vector<std::pair<std::uint32_t, CustomReveal>> revealed;
    std::set<std::uint32_t> closing; // windows whose Custom going-dark effect runs
};

} // namespace nokto
