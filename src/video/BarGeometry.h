#pragma once

#include "platform/Geometry.h"
#include "video/BrowserBarState.h"

#include <optional>

namespace nokto {

// Where a browser's measured bar strip lies on its window now. A window shown scaled down as a whole (a
// zoom of the desktop or a window overview) carries its bars scaled with it; any other change of size
// leaves the stored strip unusable until it is measured again.

// Whether a window went from ow × oh to nw × nh by shrinking as a whole, keeping its proportions.
bool isUniformShrink(double ow, double oh, double nw, double nh);

// The strip `bars` (relative to the window's top-left corner) of a window of size `old` placed on the same
// window at size `now`; none when the window did not shrink uniformly or the strip would be too thin or
// take more than half of the window.
std::optional<WindowRect> scaledBars(const WindowRect& bars, Size old, Size now);

// The measured strip placed on a window at `bounds`, in window-server coordinates; none when nothing was
// measured or the strip cannot follow the window's present size.
std::optional<WindowRect> placedBars(const MeasuredBrowserBars& measured, const WindowRect& bounds);

} // namespace nokto
