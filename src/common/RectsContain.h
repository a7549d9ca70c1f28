#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// Whether the point lies in any of the rectangles, edges included.
inline bool rectsContain(const std::vector<Rect>& rects, Point p) {
    for (const Rect& r : rects)
        if (p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY())
            return true;
    return false;
}

} // namespace nokto
