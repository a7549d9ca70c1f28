#pragma once

#include "platform/Geometry.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nokto {

// The launcher or system panel under a click on the black: the first window of the list (front to back)
// that is a panel-sized window of a launcher or system panel, does not cover a whole covered screen and
// holds the point (screen coordinates). `screenHeight` is the first screen's height.
std::optional<WindowInfo> launcherPanelAt(const std::vector<WindowInfo>& windows, const std::vector<Rect>& coveredFrames,
                                          std::int32_t ownPid, Point point, double screenHeight);

} // namespace nokto
