/*
 * Folds the screen frames into their union and fits it into the map area; map() then applies the
 * stored scale and offset to one rectangle at a time, turning the y axis over.
 */
#include "modes/PickerMapTransform.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

} // namespace

PickerMapTransform PickerMapTransform::of(const std::vector<Rect>& screens, double width, double height) {
    PickerMapTransform t;
    if (screens.empty())
        return t;
    Rect u = screens.front();
    for (const Rect& s : screens) {
        const double minX = std::min(u.x, s.x), minY = std::min(u.y, s.y);
        const double maxX = std::max(u.maxX(), s.maxX()), maxY = std::max(u.maxY(), s.maxY());
        u = {minX, minY, maxX - minX, maxY - minY};
    }
    t.bounds = u;
    if (!finite(u) || !(u.width > 0) || !(u.height > 0))
        return t;
    // The floor of 1 keeps the scale positive for a map area without size.
    const double w = std::max(width, 1.0), h = std::max(height - 16, 1.0);
    // A 2000 by 1000 union in a 500 by 216 area gives min(200 / 1000, 500 / 2000) = 0.2, and
    // offsetX = (500 - 400) / 2 = 50.
    double scale = std::min(h / u.height, w / u.width);
    if (!std::isfinite(scale) || !(scale > 0))
        scale = 1;
    t.scale = scale;
    t.offsetX = (w - u.width * scale) / 2;
    t.valid = true;
    return t;
}

Rect PickerMapTransform::map(const Rect& r) const {
    if (!valid || !finite(r) || !(r.width > 0) || !(r.height > 0))
        return {};
    // With the union's maxY() at 1000 and scale 0.2, a rectangle whose maxY() is 900 gets y = 20.
    return {offsetX + scale * (r.x - bounds.x), scale * (bounds.maxY() - r.maxY()), std::max(scale * r.width, 0.0),
            std::max(scale * r.height, 0.0)};
}

} // namespace nokto
