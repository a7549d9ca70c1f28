// Geometry of following a lit window: proportional shrinks and carrying rectangles with the window.
#include "video/KeptWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace nokto {

bool isProportionalShrink(const WindowRect& old, const WindowRect& next) {
    // Written as a negated "all hold" so that a NaN size, which fails every comparison, is refused
    // too.
    if (!(old.width >= 60 && old.height >= 60 && next.width >= 30 && next.height >= 30))
        return false;
    if (!old.isFinite() || !next.isFinite())
        return false;
    if (!(next.width < old.width && next.height < old.height))
        return false;
    const double sx = next.width / old.width;
    const double sy = next.height / old.height;
    if (sx < 0.08 || sy < 0.08)
        return false;
    // A 60 x 60 window shrunk to 40 x 42 gives 0.667 and 0.7, 4.8 % apart: it fails here but
    // passes below, each side being 2 points off.
    if (std::fabs(sx - sy) / std::max(sx, sy) <= 0.025)
        return true;
    // Windows snap their sizes to whole points or cells: a shrink off by a couple of points still counts.
    return sx <= 0.995 && sy <= 0.995 && std::fabs(next.height - sx * old.height) <= 2.5 &&
           std::fabs(next.width - sy * old.width) <= 2.5;
}

std::optional<WindowRect> finiteIntersection(const WindowRect& a, const WindowRect& b) {
    const auto cut = intersection(a, b);
    if (!cut || cut->isEmpty() || !cut->isFinite())
        return std::nullopt;
    return cut;
}

std::optional<WindowRect> remapRect(const WindowRect& rect, const WindowRect& old, const WindowRect& next) {
    if (!rect.isFinite())
        return std::nullopt;
    // Tested before the shrink, which refuses equal sizes; a plain move therefore works for
    // windows of any size.
    if (old.width == next.width && old.height == next.height)
        return finiteIntersection(rect.offsetBy(next.x - old.x, next.y - old.y), next);
    if (!isProportionalShrink(old, next))
        return std::nullopt;
    const auto inside = finiteIntersection(rect, old);
    if (!inside)
        return std::nullopt;
    const double sx = next.width / old.width;
    const double sy = next.height / old.height;
    // With the window going from 1000 x 600 at (0, 0) to 500 x 300 at (100, 50), a 400 x 200
    // rectangle at (200, 100) becomes 200 x 100 at (200, 100).
    const WindowRect mapped{next.x + sx * (inside->x - old.x), next.y + sy * (inside->y - old.y), inside->width * sx,
                      inside->height * sy};
    return finiteIntersection(mapped, next);
}

} // namespace nokto
