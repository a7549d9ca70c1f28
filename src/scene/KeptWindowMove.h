#pragma once

#include "platform/Geometry.h"
#include "common/WindowInfo.h"

#include <functional>
#include <optional>

namespace nokto {

// What a move of the centred video window back to its place captured when it began; every animation step
// of the move gets the same values.
struct KeptWindowMove {
    int session = 0;          // the black-out the move belongs to
    WindowInfo kept;          // the kept window before the move
    int cropGeneration = 0;   // the crop policy's generation at the start
    bool hadVideo = false;    // a video element was known inside the window
    // Puts the captured video element back, moved from the first rectangle to the second; called with
    // nothing to forget it. Owned by the video search, which keeps the element's own type.
    std::function<void(std::optional<std::pair<WindowRect, WindowRect>>)> restoreVideo;
    std::optional<WindowRect> chat; // the chat column recorded for the window
};

} // namespace nokto
