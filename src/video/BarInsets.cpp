/*
 * Compares two sets of bar insets side by side, and cuts one set from a rectangle or hands the
 * rectangle back unchanged.
 */
#include "video/BarInsets.h"

#include <cmath>

namespace nokto {

bool BarInsets::isNear(const BarInsets& o) const {
    return std::fabs(left - o.left) <= 4 && std::fabs(right - o.right) <= 4 && std::fabs(top - o.top) <= 4 &&
           std::fabs(bottom - o.bottom) <= 4;
}

WindowRect frameInsideBars(const BarInsets& i, const WindowRect& rect) {
    if (!i.hasBar())
        return rect;
    const double w = rect.width - i.left - i.right;
    const double h = rect.height - i.top - i.bottom;
    // Tested before rounding, so 139.8 pt is refused although it would round to 140.
    if (w >= 140 && h >= 140)
        return {std::round(rect.minX() + i.left), std::round(rect.minY() + i.top), std::round(w), std::round(h)};
    return rect;
}

} // namespace nokto
