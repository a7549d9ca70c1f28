#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// The parts of `rect` that no cutter covers. Each cut piece gives up to four parts, in this order: the
// full-width band below the overlap, the full-width band above it, the part left of it and the part right
// of it (both as tall as the overlap). Empty or non-finite rectangles and cutters count as nothing.
std::vector<Rect> rectPieces(const Rect& rect, const std::vector<Rect>& cutters);

} // namespace nokto
