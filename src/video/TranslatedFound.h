#pragma once

#include "video/VideoFinder.h"

#include <optional>

namespace nokto {

// A found video moved with its window from `old` to `next` bounds of the same size: its frame and clip
// moved and cut to the new bounds, its raw frame moved, its dark masks moved and cut (masks under 12 x 12 pt
// dropped). None when the sizes differ or the frame or clip falls outside the new bounds.
std::optional<VideoFinder::Found> translatedFound(const WindowRect& old, const WindowRect& next, const VideoFinder::Found& found);

} // namespace nokto
