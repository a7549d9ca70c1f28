#pragma once

#include "platform/Geometry.h"
#include "common/WindowInfo.h"

#include <optional>

namespace nokto {

// One lit part handed to the overlay: a hole cut out of the black, the window it belongs to, and how its
// rounded corners are drawn.
struct Lit {
    Rect hole;                          // screen coordinates (bottom-left origin)
    WindowInfo window;                  // id 0: the hole belongs to no window (an edge strip of a screen)
    bool backed = false;                // the part gets a black backing panel below its window
    double cornerRadius = 0;            // 0 or less: square corners, no corner pieces
    std::optional<Rect> cornerBounds;   // the rectangle whose corners are rounded; none means the hole
};

} // namespace nokto
