#pragma once

#include "platform/Geometry.h"
#include "video/VideoFinder.h"

#include <optional>

namespace nokto {

// A found video carried with its window from `old` to `next` bounds of the same size: moved by the offset
// of the origins and cut to `next`; masks under 12 x 12 pt after cutting are dropped. None when the sizes
// differ or the frame or clip falls outside `next`.
std::optional<VideoFinder::Found> translatedFound(const Rect& old, const Rect& next, const VideoFinder::Found& found);

// A found video carried with its window to bounds of any size: moved when only the origin changed, scaled
// when the window shrank proportionally (masks survive only then). None when it cannot be carried.
std::optional<VideoFinder::Found> scaledFound(const Rect& old, const Rect& next, const VideoFinder::Found& found);

} // namespace nokto
