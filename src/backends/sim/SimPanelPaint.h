#pragma once

// What the simulated desktop paints at a point: colours blended over each other and over pixels, a panel's
// shape and corner pieces, and a drawing's colour, as the window server's picture and probes both read them.

#include "platform/Drawing.h"
#include "platform/Panels.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace nokto::simpaint {

// A value between 0 and 1; anything not finite is 0.
double clamp01(double v);

// Straight colour `src` over straight colour `dst`.
Color over(const Color& src, const Color& dst);

// Straight colour `src` over a premultiplied ARGB pixel.
std::uint32_t overPixel(const Color& src, std::uint32_t dst);

// The square a corner piece lies in and the centre of its quarter disc; none when the piece is empty.
std::optional<std::pair<Rect, Point>> cornerGeometry(const CornerPiece& piece);

// Whether a panel-local point lies in the corner piece: in its square (and clip), outside the quarter disc.
bool inCornerPiece(const CornerPiece& piece, Point p);

bool inShape(const PanelShape& shape, Point local);

// The drawing's colour at a panel-local point, its items blended in order; none where it paints nothing.
// Without a compositor a window has no alpha channel: a pixel drawn mostly clear is not there, the rest
// shows its colour as blended over black, opaque.
std::optional<Color> drawingColorAt(const Drawing& drawing, Point local, bool compositing);

} // namespace nokto::simpaint
