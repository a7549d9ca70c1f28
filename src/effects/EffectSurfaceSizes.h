#pragma once

#include "platform/Defaults.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <vector>

namespace nokto {

// The pixel size of the GPU effect surfaces of each screen, in the screens' order: the screen's frame at
// its backing scale, shrunk to stay within the pixel budget of one surface and the longest side allowed.
std::vector<Size> effectSurfaceSizes(const std::vector<ScreenInfo>& screens, const Defaults& defaults);

// The sizes worth keeping ready: those with both sides above 0, each distinct size at most twice, in order.
// Two screens of one size each get their ring; a third of that size shares one of them.
std::vector<Size> uniqueEffectSizes(const std::vector<Size>& sizes);

} // namespace nokto
