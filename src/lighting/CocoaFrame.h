#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// A window-server rectangle in screen coordinates, or back: the conversion is its own inverse.
// `firstScreenHeight` is the height of the first screen's frame, 0 without screens.
inline Rect cocoaFrame(const Rect& rect, double firstScreenHeight) { return flipRect(rect, firstScreenHeight); }

// Whether `rect` covers one of the screen frames, with 2 pt to spare in each direction.
bool coversWholeScreen(const Rect& rect, const std::vector<Rect>& screens);

} // namespace nokto
