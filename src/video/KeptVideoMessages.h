#pragma once

#include "common/WindowInfo.h"
#include "video/VideoFinder.h"

#include <string>

namespace nokto {

// The log line of a kept window left dark for want of a video: "<owner>: no video found and <why>; nothing
// of it lit".
std::string noVideoMessage(const std::string& why, const WindowInfo& window);

// The log line of a newly lit video: only the video element, or the area found in its place.
std::string videoLightingMessage(const VideoFinder::Found& found);

} // namespace nokto
