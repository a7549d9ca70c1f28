/*
 * Works out, point by point, what color a panel shows, without rasterizing anything itself.
 * `drawingColorAt` asks each draw item for its color at a point and blends the hits in order,
 * while `inShape` tells whether a point lies in a shape's rectangles or corner pieces. Coordinates
 * grow upwards. Colors carry straight alpha, whereas packed pixels are read as premultiplied, so
 * each crossing between the two has to convert.
 */
#include "backends/sim/SimPanelPaint.h"

#include <algorithm>
#include <cmath>

namespace nokto::simpaint {

namespace {

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0)); }

// Divides each channel by alpha: 0x80400000 has red 64 and alpha 128, giving red 0.5. The cap at 1
// covers pixels whose channel exceeds their alpha.
Color fromPremultiplied(std::uint32_t argb) {
    const double a = double((argb >> 24) & 0xFF) / 255.0;
    if (a <= 0)
        return Color::clear();
    auto part = [&](int shift) { return std::min(1.0, double((argb >> shift) & 0xFF) / 255.0 / a); };
    return {part(16), part(8), part(0), a};
}

bool inRoundedRect(const Rect& rect, double radius, Point p) {
    if (!rect.contains(p))
        return false;
    // Limits the radius to half the shorter side, so a 100 by 20 rectangle with radius 50 uses 10.
    // This also keeps the clamp bounds below in order.
    const double r = std::min(radius, std::min(rect.width, rect.height) / 2);
    if (!(r > 0))
        return true;
    // Finds the nearest point of the inner rectangle that holds the corner centres. Along the
    // straight sides the distance stays within `r`, so only the corners are cut.
    const double cx = std::clamp(p.x, rect.x + r, rect.maxX() - r);
    const double cy = std::clamp(p.y, rect.y + r, rect.maxY() - r);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    return dx * dx + dy * dy <= r * r;
}

std::optional<Color> itemColorAt(const DrawItem& item, Point local) {
    // An empty clip list means unclipped; otherwise a point in one of the rectangles is enough.
    if (!item.clip.empty() &&
        std::none_of(item.clip.begin(), item.clip.end(), [&](const Rect& c) { return c.contains(local); }))
        return std::nullopt;
    switch (item.kind) {
    case DrawItem::Kind::fillRect:
        if (inRoundedRect(item.rect, item.cornerRadius, local))
            return item.color;
        return std::nullopt;
    case DrawItem::Kind::strokeRect: {
        const double w = std::max(item.lineWidth, 0.0);
        // The stroke lies wholly inside the rectangle: within the outer outline but not the one
        // inset by `w`. The inner radius shrinks by the same width to keep the band even around
        // corners.
        if (inRoundedRect(item.rect, item.cornerRadius, local) &&
            !inRoundedRect(item.rect.insetBy(w, w), std::max(item.cornerRadius - w, 0.0), local))
            return item.color;
        return std::nullopt;
    }
    case DrawItem::Kind::text:
        return std::nullopt;
    case DrawItem::Kind::image: {
        const Image& image = item.image;
        // The pixel count is checked against the size before `pixel` is called, so a truncated
        // image shows nothing.
        if (!item.rect.contains(local) || image.width <= 0 || image.height <= 0 ||
            image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
            return std::nullopt;
        const int col = std::clamp(int((local.x - item.rect.x) / item.rect.width * image.width), 0, image.width - 1);
        // Row 0 is the top of the image while y grows upwards, hence the distance from `maxY`. The
        // clamp keeps a point on the far edge within the last row.
        const int row =
            std::clamp(int((item.rect.maxY() - local.y) / item.rect.height * image.height), 0, image.height - 1);
        return fromPremultiplied(image.pixel(col, row));
    }
    }
    return std::nullopt;
}

} // namespace

// NaN and both infinities become 0, so positive infinity does not saturate to 1.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

Color over(const Color& src, const Color& dst) {
    const double a = clamp01(src.alpha);
    const double outA = a + dst.alpha * (1 - a);
    if (outA <= 0)
        return Color::clear();
    // Dividing by `outA` returns to straight alpha: half-transparent red over opaque blue gives
    // 0.5 red, 0.5 blue and alpha 1.
    auto channel = [&](double s, double d) { return (s * a + d * dst.alpha * (1 - a)) / outA; };
    return {channel(src.red, dst.red), channel(src.green, dst.green), channel(src.blue, dst.blue), outA};
}

std::uint32_t overPixel(const Color& src, std::uint32_t dst) {
    const double a = clamp01(src.alpha);
    auto part = [&](int shift) { return double((dst >> shift) & 0xFF) / 255.0; };
    // The destination is already premultiplied, so only the source is scaled by its alpha. White
    // at 0.5 over 0xFF000000 gives 0xFF808080.
    auto mix = [&](double s, int shift) { return s * a + part(shift) * (1 - a); };
    return packArgb(toByte(a + part(24) * (1 - a)), toByte(mix(src.red, 16)), toByte(mix(src.green, 8)),
                    toByte(mix(src.blue, 0)));
}

// Gives the `r` by `r` square in the box's corner and the arc's centre, which is the square's
// inner corner. A box from 0 to 20 on both axes with radius 8 has its top-right square and centre
// both starting at (12, 12).
std::optional<std::pair<Rect, Point>> cornerGeometry(const CornerPiece& piece) {
    const Rect& b = piece.box;
    const double r = piece.radius;
    if (!b.isFinite() || b.isEmpty() || !std::isfinite(r) || !(r > 0))
        return std::nullopt;
    switch (piece.corner) {
    case Corner::bottomLeft:
        return std::pair{Rect{b.minX(), b.minY(), r, r}, Point{b.minX() + r, b.minY() + r}};
    case Corner::bottomRight:
        return std::pair{Rect{b.maxX() - r, b.minY(), r, r}, Point{b.maxX() - r, b.minY() + r}};
    case Corner::topLeft:
        return std::pair{Rect{b.minX(), b.maxY() - r, r, r}, Point{b.minX() + r, b.maxY() - r}};
    case Corner::topRight:
        return std::pair{Rect{b.maxX() - r, b.maxY() - r, r, r}, Point{b.maxX() - r, b.maxY() - r}};
    }
    return std::nullopt;
}

bool inCornerPiece(const CornerPiece& piece, Point p) {
    const auto geometry = cornerGeometry(piece);
    if (!geometry || !geometry->first.contains(p) || (piece.clip && !piece.clip->contains(p)))
        return false;
    const double dx = p.x - geometry->second.x;
    const double dy = p.y - geometry->second.y;
    // Keeps the part outside the arc, next to the box's corner. With radius 8 and centre (8, 8),
    // the point (1, 1) is in (98 against 64) and (4, 4) is out (32).
    return dx * dx + dy * dy >= piece.radius * piece.radius;
}

bool inShape(const PanelShape& shape, Point local) {
    for (const Rect& rect : shape.rects) {
        if (rect.contains(local))
            return true;
    }
    for (const CornerPiece& piece : shape.corners) {
        if (inCornerPiece(piece, local))
            return true;
    }
    return false;
}

std::optional<Color> drawingColorAt(const Drawing& drawing, Point local, bool compositing) {
    Color result = Color::clear();
    for (const DrawItem& item : drawing.items) {
        if (auto color = itemColorAt(item, local))
            result = over(*color, result);
    }
    if (result.alpha <= 0)
        return std::nullopt;
    if (compositing)
        return result;
    // Without compositing a pixel is either absent or opaque: below half alpha it is dropped,
    // otherwise it is darkened as if over black. White at 0.6 becomes opaque 0.6 grey, and at 0.4
    // nothing.
    if (result.alpha < 0.5)
        return std::nullopt;
    return Color{result.red * result.alpha, result.green * result.alpha, result.blue * result.alpha, 1};
}

} // namespace nokto::simpaint
