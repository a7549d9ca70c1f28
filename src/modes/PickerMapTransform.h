#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// How the window picker's small map places the screens and windows: the union of the screens scaled to fit
// the map area (less 16 points of height), centred across, running downwards from the union's top.
struct PickerMapTransform {
    bool valid = false;
    double offsetX = 0;
    Rect bounds;
    double scale = 1;

    // The transform for screens of these frames in a map area `width` by `height`.
    static PickerMapTransform of(const std::vector<Rect>& screens, double width, double height);
    // A rectangle in screen coordinates as it lies on the map (origin at the map's top left, y downwards);
    // the zero rectangle when the transform is not valid or the rectangle is not finite or empty.
    Rect map(const Rect& r) const;
};

} // namespace nokto
