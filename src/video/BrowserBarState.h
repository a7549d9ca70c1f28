#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace nokto {

// The bars of one browser window as last measured.
struct MeasuredBrowserBars {
    Size size;                      // the window's size when the bars were read
    std::optional<WindowRect> bars; // relative to the window's top-left corner; none: the read found none
    WallTime readAt = distantPast;
};

// A shrunken size a window has been seen at, and since when.
struct PendingZoom {
    Size size;
    WallTime since = distantPast;
};

// Per-window state of resting browser bars, keyed by window number. Main thread only.
struct BrowserBarState {
    std::map<std::uint32_t, MeasuredBrowserBars> stillBars;
    std::map<std::uint32_t, int> stillMissed;           // reads in a row that found no bars
    std::map<std::uint32_t, WallTime> stillLastUse;     // may lie in the future (typing rules)
    std::map<std::uint32_t, bool> stillRevealed;
    std::set<std::uint32_t> stillBarDrag;               // windows in which a drag began on the bars
    std::set<std::uint32_t> stillReading;               // a bar read in flight
    std::map<std::uint32_t, PendingZoom> stillZoomPending;
    std::map<std::uint32_t, WallTime> stillZoomReadAt;
};

} // namespace nokto
