#pragma once

#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>

namespace nokto {

// How tall a browser window's bars are, read through its accessibility tree: the bars are everything above
// the page, so the walk looks for the largest visible page area and never descends into the page itself.
// Runs on the accessibility queue; bounded by half a second, 3000 elements and three unanswered reads.

// The largest visible page area ("AXWebArea") of the window of `pid` at `bounds`, in window-server
// coordinates; none when the window or a large enough page area is not found.
std::optional<WindowRect> findWebArea(Accessibility& ax, const Clock& clock, std::int32_t pid,
                                      const WindowRect& bounds);

// The bar strip above a page area: the whole width of the window from its top edge down to the page; none
// when the page starts less than 8 pt below the top or lower than half the window.
std::optional<WindowRect> barsFromWebArea(const std::optional<WindowRect>& web, const WindowRect& bounds);

} // namespace nokto
