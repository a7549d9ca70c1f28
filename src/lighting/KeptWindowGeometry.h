#pragma once

#include "platform/Geometry.h"

#include <optional>

namespace nokto {

// The small geometry every path that follows a lit window shares: whether a window shrank by one common
// factor, and carrying a rectangle inside a window (its video, its chat column) to the window's new bounds.

// Whether `next` is `old` shrunk by one common factor (within 2.5 %, or within 2.5 pt either way).
bool isProportionalShrink(const Rect& old, const Rect& next);

// `rect` (inside a window at `old`) carried to the window at `next`: moved when only the origin changed,
// scaled when the window shrank proportionally, and cut to `next`. Nothing when it cannot be carried.
std::optional<Rect> remapRect(const Rect& rect, const Rect& old, const Rect& next);

// The overlap of two rectangles; nothing when it is empty or not finite.
std::optional<Rect> finiteIntersection(const Rect& a, const Rect& b);

} // namespace nokto
