#pragma once

#include "platform/Geometry.h"

namespace nokto {

// The black bars to cut from a video picture, in points of the video rectangle.
struct BarInsets {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;

    friend bool operator==(const BarInsets&, const BarInsets&) = default;

    // Bars under 4 pt are noise.
    bool hasBar() const { return left >= 4 || right >= 4 || top >= 4 || bottom >= 4; }
    // Two measurements of the same bars differ by at most 4 pt on every side.
    bool isNear(const BarInsets& other) const;
};

// A rectangle with its black bars cut off, brought to whole points. Bars under 4 pt are noise, and a cut
// that would leave less than 140 pt either way is not trusted.
WindowRect frameInsideBars(const BarInsets& insets, const WindowRect& rect);

} // namespace nokto
