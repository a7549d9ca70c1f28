#pragma once

#include "video/KeptVideoSearch.h"
#include "video/VideoFinder.h"

#include <functional>
#include <optional>
#include <string>

namespace nokto {

class VideoDetection;

// The accessibility-queue half of the kept window's video search: starts from the video found last,
// refreshes it or walks the window again, tolerates a few missed walks while the app plays, looks in the
// app's other windows and in other media windows, recognises start pages and asks for a chat column. Works
// only on the request's copies; `reads` answers the walks, refreshes, titles and chat columns.
KeptVideoOutcome searchKeptVideoWindow(VideoDetection& reads, const KeptVideoRequest& request);

// The video found earlier inside a larger element the walk found now, when it is the tighter picture of the
// same player: both videos, the inner one at least 150 x 150 and enclosed (4 pt slack) by an outer one at
// least 1.25 times as large, and either labelled inner or the outer one filling the window. It is measured
// again with `refresh` and must still pass.
std::optional<VideoFinder::Found> keepInnerVideo(
    const VideoFinder::Found& inner, const VideoFinder::Found& outer, const WindowRect& windowFrame,
    const std::function<std::optional<VideoFinder::Found>(const VideoFinder::Found&, const WindowRect&)>& refresh);

// Whether a window title names a blank page: a new tab, a start page or about:blank.
bool isBlankPageTitle(const std::string& title);

// The label of a widened result that found only media controls, which a tab playing sound alone shows too.
inline constexpr const char* mediaControlsLabel = "step 2: media controls";

} // namespace nokto
