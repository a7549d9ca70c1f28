#pragma once

#include "common/WindowInfo.h"
#include "platform/Screens.h"

#include <vector>

namespace nokto {

// Whether a window fills a screen (full screen, the whole height and width) or is one half of a side-by-side
// tiling: it fills the height, touches one side, and another window of the list fills the height at the
// opposite side with a gap of 4 to 24 pt between them. Such windows are neither centred nor backed.
bool windowFillsScreenOrTile(const WindowInfo& window, const std::vector<WindowInfo>& windows,
                             const std::vector<ScreenInfo>& screens);

} // namespace nokto
