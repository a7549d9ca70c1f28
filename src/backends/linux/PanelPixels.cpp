/*
 * Converts colours, rectangles, rounded corners and pictures into the pixel values and rectangles
 * XCB takes. The functions keep no state; appendCornerRows() builds on pixelRect(), and
 * wholePanelColour() on argbPixelOf(). Panel coordinates grow upwards and window pixels downwards,
 * so pixelRect() flips the vertical axis, and the corner rows are then worked out in window
 * pixels.
 */
#include "backends/linux/PanelPixels.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace nokto::panelpixels {

// Alpha is ignored. Channels are clamped, then rounded: red 1, green 0.5, blue 0 gives 0xFF8000.
std::uint32_t pixelOf(Color color) {
    auto channel = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return (channel(color.red) << 16) | (channel(color.green) << 8) | channel(color.blue);
}

std::uint32_t argbPixelOf(Color color) {
    const double alpha = std::clamp(color.alpha, 0.0, 1.0);
    // Alpha is multiplied in before rounding, so no channel exceeds the alpha byte: red 1 at alpha
    // 0.5 gives 0x80800000.
    auto channel = [alpha](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * alpha * 255.0)); };
    return (std::uint32_t(std::lround(alpha * 255.0)) << 24) | (channel(color.red) << 16) |
           (channel(color.green) << 8) | channel(color.blue);
}

std::optional<std::uint32_t> wholePanelColour(const Drawing& drawing, int width, int height) {
    if (drawing.items.size() != 1)
        return std::nullopt;
    const DrawItem& item = drawing.items.front();
    // The item may overhang the panel but must reach all four edges.
    if (!item.clip.empty() || !item.rect.isFinite() || item.rect.x > 0 || item.rect.y > 0 ||
        item.rect.maxX() < width || item.rect.maxY() < height)
        return std::nullopt;
    std::optional<std::uint32_t> pixel;
    if (item.kind == DrawItem::Kind::fillRect && item.cornerRadius <= 0)
        pixel = argbPixelOf(item.color);
    else if (item.kind == DrawItem::Kind::image && item.image.width == 1 && item.image.height == 1 &&
             item.image.pixels.size() == 1)
        pixel = item.image.pixels.front();
    // A translucent colour would let what lies beneath show through, so full alpha is required.
    if (!pixel || (*pixel >> 24) != 0xFF)
        return std::nullopt;
    return pixel;
}

// Edges are rounded rather than sizes: widths of 10.4 from x 0 and from x 10.4 become 0 to 10 and
// 10 to 21, sharing the edge at 10.
xcb_rectangle_t pixelRect(const Rect& r, double panelHeight) {
    const long x0 = std::lround(r.x);
    const long x1 = std::lround(r.maxX());
    const long y0 = std::lround(panelHeight - r.maxY());
    const long y1 = std::lround(panelHeight - r.y);
    return {std::int16_t(std::clamp(x0, -32768L, 32767L)), std::int16_t(std::clamp(y0, -32768L, 32767L)),
            std::uint16_t(std::clamp(x1 - x0, 0L, 65535L)), std::uint16_t(std::clamp(y1 - y0, 0L, 65535L))};
}

void appendCornerRows(const CornerPiece& piece, double panelHeight, std::vector<xcb_rectangle_t>& out) {
    const double radius = std::min({piece.radius, piece.box.width / 2, piece.box.height / 2});
    // Written as a negation so that a NaN radius is turned away too.
    if (!(radius >= 1) || !piece.box.isFinite())
        return;
    const xcb_rectangle_t box = pixelRect(piece.box, panelHeight);
    const int r = int(std::lround(radius));
    const bool left = piece.corner == Corner::topLeft || piece.corner == Corner::bottomLeft;
    const bool top = piece.corner == Corner::topLeft || piece.corner == Corner::topRight;
    // Only the part inside the clip is painted, when there is one.
    long clipX0 = -32768, clipY0 = -32768, clipX1 = 32767, clipY1 = 32767;
    if (piece.clip) {
        if (!piece.clip->isFinite() || piece.clip->isEmpty())
            return;
        const xcb_rectangle_t clip = pixelRect(*piece.clip, panelHeight);
        clipX0 = clip.x;
        clipY0 = clip.y;
        clipX1 = long(clip.x) + clip.width;
        clipY1 = long(clip.y) + clip.height;
    }
    // Row 0 is the outermost line of the box. For radius 4 the rows leave spans of 2, 1, 0 and 0
    // pixels outside the circle, and empty spans add no rectangle.
    for (int row = 0; row < r; ++row) {
        // Distance of the row's centre from the circle's centre, measured towards the corner.
        const double dy = r - (row + 0.5);
        const double dx = std::sqrt(std::max(0.0, double(r) * r - dy * dy));
        const int span = int(std::lround(r - dx));
        if (span <= 0)
            continue;
        // Bottom corners count their rows upwards from the last line of the box.
        const long y = top ? box.y + row : box.y + box.height - 1 - row;
        const long x0 = std::max<long>(left ? box.x : box.x + box.width - span, clipX0);
        const long x1 = std::min<long>((left ? box.x : box.x + box.width - span) + span, clipX1);
        if (y < clipY0 || y >= clipY1 || x1 <= x0)
            continue;
        out.push_back({std::int16_t(x0), std::int16_t(y), std::uint16_t(x1 - x0), 1});
    }
}

// Rows are read as 32-bit QRgb values, so the image must be in such a format.
std::vector<xcb_rectangle_t> opaqueRuns(const QImage& image) {
    std::vector<xcb_rectangle_t> result;
    // Indices stay valid when result grows and reallocates; pointers would not.
    std::vector<std::size_t> open; // indices into result of the previous row's runs
    std::vector<std::pair<int, int>> previous;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < image.width();) {
            if (qAlpha(row[x]) < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && qAlpha(row[x]) >= 128)
                ++x;
            runs.emplace_back(start, x - start);
        }
        // All runs of the row must match, or every one starts a new rectangle. An empty row ends
        // the merging: the run at x 2, length 3, on rows 0, 1 and 3 gives one rectangle of height
        // 2 and another of height 1.
        if (!runs.empty() && runs == previous) {
            for (std::size_t index : open)
                ++result[index].height;
            continue;
        }
        open.clear();
        for (const auto& [start, length] : runs) {
            open.push_back(result.size());
            result.push_back({std::int16_t(start), std::int16_t(y), std::uint16_t(length), 1});
        }
        previous = std::move(runs);
    }
    return result;
}

} // namespace nokto::panelpixels
