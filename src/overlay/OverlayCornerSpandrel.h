#pragma once

#include "overlay/Lit.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"

#include <optional>
#include <vector>

namespace nokto {

// Whether a rectangle can be painted: positive width and height, every measure finite.
template <class Coordinates>
bool isDrawableRect(const BasicRect<Coordinates>& r) {
    return r.isFinite() && std::isfinite(r.maxX()) && std::isfinite(r.maxY()) && r.width > 0 && r.height > 0;
}

// The concave piece between a lit window's rounded corner and the square corner of its hole: painted black
// so the desktop behind the window does not show outside the window's rounded outline.
struct OverlayCornerSpandrel {
    // Raw values order the pieces when they are sorted.
    enum class Corner { bottomLeft = 0, bottomRight = 1, topRight = 2, topLeft = 3 };
    static constexpr Corner allCorners[4] = {Corner::bottomLeft, Corner::bottomRight, Corner::topRight, Corner::topLeft};

    Rect hole;      // the rounded rectangle whose corner this is
    double radius = 0;
    Corner corner = Corner::bottomLeft;
    Rect clip;      // the part of the corner square this piece may paint

    // The radius that fits the hole, or 0.
    double usableRadius() const;
    // The square of side `usableRadius` at this corner of the hole; none when the radius is not usable.
    std::optional<Rect> cornerSquare() const;
    // This piece limited to `r`, or none when nothing of it is left.
    std::optional<OverlayCornerSpandrel> clipped(const Rect& r) const;
    // The piece moved by (dx, dy).
    OverlayCornerSpandrel offsetBy(double dx, double dy) const;
    // The piece as a panel shape part: exact when it fills its corner square, clipped otherwise; none
    // when it paints nothing.
    std::optional<CornerPiece> shapePiece() const;

    friend bool operator==(const OverlayCornerSpandrel&, const OverlayCornerSpandrel&) = default;
};

// The corner pieces of one screen `frame` for the lit parts, in global coordinates: never over a part that
// another lit window shows.
std::vector<OverlayCornerSpandrel> cornerSpandrels(const std::vector<Lit>& lit, const Rect& frame);

// The largest overlap of a lit hole with `rect` (each side above 1 point; the first on ties), in coordinates
// local to `rect` with a top-left origin; the zero rectangle when there is none.
Rect largestOverlap(const std::vector<Lit>& lit, const Rect& rect);

} // namespace nokto
