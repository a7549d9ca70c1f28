#pragma once

// How a panel's colours, shape and drawing become what its X window takes: background pixels, the
// rectangles of its shape, and the rectangles a painted picture covers.

#include "platform/Panels.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

class QImage;

namespace nokto::panelpixels {

// A pixel of the root's visual (no alpha).
std::uint32_t pixelOf(Color color);

// A pixel of a 32-bit ARGB visual: premultiplied, as compositing managers read it.
std::uint32_t argbPixelOf(Color color);

// The one opaque colour a drawing paints over the whole panel, as a premultiplied ARGB pixel, when the
// drawing is no more than that: one unclipped item, a square-cornered fill or a one-pixel picture, that
// covers the panel.
std::optional<std::uint32_t> wholePanelColour(const Drawing& drawing, int width, int height);

// Panel-local rectangle (bottom-left origin) to window pixels (top-left origin), edges rounded so that
// neighbouring rectangles meet without gaps.
xcb_rectangle_t pixelRect(const Rect& r, double panelHeight);

// The piece between a corner of the box and the quarter circle inscribed there, as one row of pixels per
// line: a pixel belongs to the piece when its centre lies outside the circle.
void appendCornerRows(const CornerPiece& piece, double panelHeight, std::vector<xcb_rectangle_t>& out);

// The pixels of a picture that are mostly opaque, as rectangles: runs of one row, merged downwards while
// the next rows have the very same runs (as filled shapes do).
std::vector<xcb_rectangle_t> opaqueRuns(const QImage& image);

} // namespace nokto::panelpixels
