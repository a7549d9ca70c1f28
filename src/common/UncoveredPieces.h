#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// The parts of `rect` that none of `rects` covers, as disjoint rectangles: cut into horizontal slabs at
// every distinct bottom and top edge, bottom to top, and left to right inside each slab. The whole
// rectangle when nothing overlaps it, nothing when it is fully covered.
std::vector<Rect> uncoveredPieces(const std::vector<Rect>& rects, const Rect& rect);

} // namespace nokto
