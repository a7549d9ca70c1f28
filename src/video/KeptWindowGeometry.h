#pragma once

#include "platform/Geometry.h"

#include <optional>

namespace nokto {

// The small geometry every path that follows a lit window shares: whether a window shrank by one common
// factor, and carrying a rectangle inside a window (its video, its chat column) to the window's new bounds.

// Whether `next` is `old` shrunk by one common factor (within 2.5 %, or within 2.5 pt either way).
bool isProportionalShrink(const WindowRect& old, const WindowRect& next);

// `rect` (inside a window at `old`) carried to the window at `next`: moved when only the origin changed,
// scaled when the window shrank proportionally, and cut to `next`. Nothing when it cannot be carried.
std::optional<WindowRect> remapRect(const WindowRect& rect, const WindowRect& old, const WindowRect& next);

// The overlap of two rectangles; nothing when it is empty or not finite.
std::optional<WindowRect> finiteIntersection(const WindowRect& a, const WindowRect& b);

} // namespace nokto
