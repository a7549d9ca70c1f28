#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One on-screen window of another application (or, among occluders, of this program), as read from the
// window list.
struct WindowInfo {
    std::uint32_t id = 0;   // window number; 0 marks a lit part that belongs to no window
    std::int32_t pid = 0;   // owning process
    std::string owner;      // owner name
    WindowRect bounds;      // window-server coordinates (top-left origin)
    int layer = 0;          // window layer; 0 for ordinary windows
    // Where the window draws beyond its bounds (a client-drawn edge and shadow): the whole of it. A window in
    // front hides with all of it what lies behind.
    std::optional<WindowRect> coverBounds;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;

    const WindowRect& coverRect() const { return coverBounds ? *coverBounds : bounds; }
};

// One entry of the front-to-back window order.
struct WindowStackEntry {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    int layer = 0;
    bool isOnscreen = false;
    friend bool operator==(const WindowStackEntry&, const WindowStackEntry&) = default;
};

// The front-to-back order of every window of one scene; valid only inside the transaction that read it.
struct WindowStackSnapshot {
    std::vector<WindowStackEntry> entries;
    friend bool operator==(const WindowStackSnapshot&, const WindowStackSnapshot&) = default;
};

} // namespace nokto
