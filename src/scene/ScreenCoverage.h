#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// Whether `rect` covers one of the screen frames, with 2 pt to spare in each direction.
bool coversWholeScreen(const Rect& rect, const std::vector<Rect>& screens);

} // namespace nokto
