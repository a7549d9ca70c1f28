#pragma once

#include "platform/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The video found inside a window. The search that fills it belongs to video detection; the lighting reads
// the rectangles. All rectangles are in window-server coordinates.
namespace VideoFinder {

// How the video was found: a video element, a player around it, or only the page area.
enum class Step { video = 1, player = 2, page = 3 };

struct Found {
    WindowRect frame;
    WindowRect clip;
    std::string label;
    Step step = Step::video;
    std::optional<WindowRect> rawFrame;
    std::vector<WindowRect> overlayMasks; // controls and captions over the video that stay dark
    friend bool operator==(const Found&, const Found&) = default;
};

} // namespace VideoFinder

} // namespace nokto
