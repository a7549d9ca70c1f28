#pragma once

#include "platform/Geometry.h"
#include "video/BarInsets.h"

#include <cstdint>
#include <vector>

namespace nokto {

// Finds the flat, still, grey bars framing a video picture in a luma sample of its rectangle: pillarbox
// bars left and right, letterbox bars top and bottom. Darker, brighter or textured edges are never cut,
// and a result that leaves an implausible picture is dropped. `previous` (the last scan's sample) counts
// only when it has the same size; it lets moving content in a bar-like edge stop the cut. The insets are
// in points of `video`; all zero when nothing is trusted, or when the sample is under 32 points either way
// or not `width` x `height` bytes.
BarInsets detectBars(const std::vector<std::uint8_t>& sample, int width, int height,
                     const std::vector<std::uint8_t>* previous, const WindowRect& video);

} // namespace nokto
