#pragma once

#include "platform/Clock.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoFinder.h"

#include <cstdint>
#include <optional>

namespace nokto {

// Where a video stands on the main thread, or is measured at once off it.
enum class TrimThread { main, background };

// The rectangle to light for a window's video: trimmed of the bars the trimmer measured (scaled when only
// the size changed), answered at once from the cache. A stale measurement queues a new one, at most one per
// window at a time and never while the trimmer holds off; off the main thread it measures at once.
WindowRect litVideoFrame(VideoBarTrimmer& trimmer, std::uint32_t window, const std::optional<WindowRect>& rawFrame, const WindowRect& rect,
                   const WindowRect& windowBounds, Seconds now, TrimThread thread);

// A found video carried with its window from `old` to `next` bounds: moved when only the origin changed,
// else scaled when the window shrank proportionally. Its dark masks survive only such a shrink; none when
// the frame or clip cannot be carried.
std::optional<VideoFinder::Found> scaledFound(const WindowRect& old, const WindowRect& next, const VideoFinder::Found& found);

} // namespace nokto
