#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// The parts of `rect` that none of `rects` covers, as disjoint rectangles: cut into horizontal slabs at
// every distinct lower and upper edge, in increasing y, and left to right inside each slab. The whole
// rectangle when nothing overlaps it, nothing when it is fully covered. Defined for both conventions.
template <class Coordinates>
std::vector<BasicRect<Coordinates>> uncoveredPieces(const std::vector<BasicRect<Coordinates>>& rects,
                                                    const BasicRect<Coordinates>& rect);

} // namespace nokto
