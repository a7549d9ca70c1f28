#pragma once

#include "video/KeptVideoSearch.h"

namespace nokto {

class VideoDetection;

// The accessibility-queue half of the scan for the videos of the media windows lit beside the kept one:
// per window, a walk when its counters make one due (always for a new window), else a refresh of the video
// found last; missed walks tolerated as for the kept window; the app's other windows tried when a window
// holds none (reported as a switch); placeholders for browser windows without a video. Works only on the
// request's copies.
ExtraVideoOutcome scanExtraVideoWindows(VideoDetection& reads, const ExtraVideoRequest& request);

// A result that stands for "no video here" rather than a found one: the zero frame of a placeholder.
bool isVideoPlaceholder(const VideoFinder::Found& found);

} // namespace nokto
