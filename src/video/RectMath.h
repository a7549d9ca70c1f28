#pragma once

#include "platform/Geometry.h"

#include <optional>

namespace nokto::rectmath {

// Small rectangle helpers the video search shares. An intersection without area counts as none.

inline std::optional<WindowRect> meet(const WindowRect& a, const WindowRect& b) { return intersection(a, b); }
inline std::optional<WindowRect> meet(const std::optional<WindowRect>& a, const WindowRect& b) {
    return a ? intersection(*a, b) : std::nullopt;
}
inline WindowRect grown(const WindowRect& r, double by) { return r.insetBy(-by, -by); }
inline double areaOf(const std::optional<WindowRect>& r) { return r && !r->isEmpty() ? r->area() : 0.0; }
inline bool atLeast(const std::optional<WindowRect>& r, double width, double height) {
    return r && r->width >= width && r->height >= height;
}

} // namespace nokto::rectmath
