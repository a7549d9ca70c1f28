// The picture of the simulated desktop and what a probe reads at a point: the window server's stacking drawn
// from the back, each window as a rectangle of its colour and each panel as its background or drawing inside
// its shape, at their alpha.
#include "backends/sim/SimWindowServer.h"

#include "backends/sim/SimPanelPaint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace nokto {

namespace {

// The pixels of a picture of `bounds` (one per point, row 0 at the top) whose centres a rectangle holds, so a
// rendered pixel always agrees with a probe at its centre.
struct PixelGrid {
    Rect bounds;
    int width = 0;
    int height = 0;

    // Half-open: col1 and row1 lie one past the last pixel, so the default of all zeros is an
    // empty range.
    struct Range {
        int col0 = 0, col1 = 0, row0 = 0, row1 = 0;
        bool isEmpty() const { return col0 >= col1 || row0 >= row1; }
    };
    // Clamps while still a double, so a rectangle far outside the picture cannot overflow the
    // conversion to int.
    int clampIndex(double v, int limit) const { return int(std::clamp(v, 0.0, double(limit))); }
    Range range(const Rect& r) const {
        if (!r.isFinite() || r.isEmpty())
            return {};
        // Solves `centre` for the first column or row past each edge. The left and bottom edges
        // are inclusive, the right and top ones exclusive. With bounds.x 0, a rectangle from x 0.5
        // to 2.5 gives ceil(0) = 0 and ceil(2) = 2, so columns 0 and 1. With bounds.maxY() 10, one
        // from y 7.5 to 9.5 gives floor(0) + 1 = 1 and floor(2) + 1 = 3, so rows 1 and 2. Rows use
        // floor + 1 because y falls as the row grows.
        return {clampIndex(std::ceil(r.minX() - bounds.x - 0.5), width),
                clampIndex(std::ceil(r.maxX() - bounds.x - 0.5), width),
                clampIndex(std::floor(bounds.maxY() - r.maxY() - 0.5) + 1, height),
                clampIndex(std::floor(bounds.maxY() - r.minY() - 0.5) + 1, height)};
    }
    Point centre(int col, int row) const { return {bounds.x + col + 0.5, bounds.maxY() - row - 0.5}; }
};

} // namespace

// Panel frames are already in screen coordinates, while window bounds are flipped using the first
// screen's height. Any other number, a raw record's included, gives a default Rect.
Rect SimWindowServer::screenRectOf(std::uint32_t number) const {
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end())
        return m_panels.at(it->second).config.frame;
    if (auto it = m_windows.find(number); it != m_windows.end())
        return toScreen(it->second.spec.bounds, m_screens.firstScreenHeight());
    return {};
}

// The single-point counterpart of the loop in `render`: a change to what an entry paints has to be
// made in both, or probe and picture disagree.
std::optional<Color> SimWindowServer::paintAt(std::uint32_t number, Point p) const {
    if (auto it = m_panelByNumber.find(number); it != m_panelByNumber.end()) {
        const SimPanel& panel = m_panels.at(it->second);
        const Rect& f = panel.config.frame;
        if (!panel.visible || !f.contains(p))
            return std::nullopt;
        const Point local{p.x - f.x, p.y - f.y};
        if (panel.shape && !simpaint::inShape(*panel.shape, local))
            return std::nullopt;
        // A drawing replaces the background: where it yields no colour the panel paints nothing,
        // and the background does not show through.
        std::optional<Color> color =
            panel.drawing ? simpaint::drawingColorAt(*panel.drawing, local, m_compositing) : panel.config.background;
        // `alpha()` is read instead of the panel's field so that a running fade counts. A colour
        // alpha of 0.5 in a panel at 0.5 gives 0.25.
        if (color)
            color->alpha = simpaint::clamp01(color->alpha) * shownAlpha(alpha(it->second));
        return color;
    }
    if (auto it = m_windows.find(number); it != m_windows.end()) {
        const SimWindowSpec& spec = it->second.spec;
        if (!spec.onScreen || !toScreen(spec.bounds, m_screens.firstScreenHeight()).contains(p))
            return std::nullopt;
        Color color = spec.color;
        color.alpha = simpaint::clamp01(color.alpha) * shownAlpha(spec.alpha);
        return color;
    }
    return std::nullopt;
}

bool SimWindowServer::onAnyScreen(Point p) const {
    for (const ScreenInfo& screen : m_screens.screens()) {
        if (screen.frame.contains(p))
            return true;
    }
    return false;
}

Image SimWindowServer::render() const {
    const Rect bounds = m_screens.desktopBounds();
    if (bounds.isEmpty() || !bounds.isFinite())
        return {};
    // Rounds up so that a fractional desktop keeps its last partial pixel: a width of 100.5 gives
    // 101 columns.
    const PixelGrid grid{bounds, int(std::ceil(bounds.width)), int(std::ceil(bounds.height))};
    Image image(grid.width, grid.height, 0);
    // Marks pixels that lie on a screen, so entries reaching into a gap between screens leave it
    // clear, as `colorAt` does through `onAnyScreen`.
    std::vector<std::uint8_t> onScreen(image.pixels.size(), 0);
    const std::uint32_t desktop = simpaint::overPixel(desktopColor, 0);
    for (const ScreenInfo& screen : m_screens.screens()) {
        const PixelGrid::Range r = grid.range(screen.frame);
        for (int row = r.row0; row < r.row1; ++row) {
            for (int col = r.col0; col < r.col1; ++col) {
                onScreen[std::size_t(row) * std::size_t(grid.width) + std::size_t(col)] = 1;
                image.setPixel(col, row, desktop);
            }
        }
    }
    // Paints `color` over the pixels of `r` that are on a screen and, when given, set in `mask` (a bitmap over
    // the same range). A colour function, when given, picks the colour per pixel.
    auto paint = [&](const PixelGrid::Range& r, const std::vector<std::uint8_t>* mask, const Color& color,
                     const std::function<std::optional<Color>(Point)>& colorAtPoint) {
        const std::uint32_t solid = simpaint::overPixel(color, 0);
        // A fully opaque flat colour hides whatever is beneath, so its packed pixel is computed
        // once and stored without blending.
        const bool opaque = !colorAtPoint && simpaint::clamp01(color.alpha) >= 1;
        const std::size_t maskWidth = std::size_t(r.col1 - r.col0);
        for (int row = r.row0; row < r.row1; ++row) {
            for (int col = r.col0; col < r.col1; ++col) {
                const std::size_t index = std::size_t(row) * std::size_t(grid.width) + std::size_t(col);
                if (!onScreen[index])
                    continue;
                // The mask is indexed from the range's own corner, so it must have been built for
                // this same `r`. For columns 10 to 14 and first row 5, pixel (12, 6) reads entry 1
                // * 4 + 2 = 6.
                if (mask && !(*mask)[std::size_t(row - r.row0) * maskWidth + std::size_t(col - r.col0)])
                    continue;
                if (opaque) {
                    image.pixels[index] = solid;
                    continue;
                }
                Color c = color;
                if (colorAtPoint) {
                    const std::optional<Color> picked = colorAtPoint(grid.centre(col, row));
                    if (!picked)
                        continue;
                    // With a colour function only the alpha of `color` counts, multiplied into the
                    // picked colour's own.
                    c = *picked;
                    c.alpha = simpaint::clamp01(c.alpha) * color.alpha;
                }
                // Blends over what is already there, which makes the result depend on entries
                // being painted from back to front.
                image.pixels[index] = simpaint::overPixel(c, image.pixels[index]);
            }
        }
    };

    // `m_stack` runs back to front, the order blending needs.
    for (std::uint32_t number : m_stack) {
        if (auto w = m_windows.find(number); w != m_windows.end()) {
            const SimWindowSpec& spec = w->second.spec;
            if (!spec.onScreen)
                continue;
            Color color = spec.color;
            color.alpha = simpaint::clamp01(color.alpha) * shownAlpha(spec.alpha);
            paint(grid.range(toScreen(spec.bounds, m_screens.firstScreenHeight())), nullptr, color, nullptr);
            continue;
        }
        // Raw records are in the stack too, but belong to neither map and are skipped here.
        auto p = m_panelByNumber.find(number);
        if (p == m_panelByNumber.end())
            continue;
        const SimPanel& panel = m_panels.at(p->second);
        const Rect f = panel.config.frame;
        const double panelAlpha = shownAlpha(alpha(p->second));
        const PixelGrid::Range box = grid.range(f);
        if (!panel.visible || box.isEmpty() || !(panelAlpha > 0))
            continue;
        std::vector<std::uint8_t> mask;
        if (panel.shape) {
            const std::size_t maskWidth = std::size_t(box.col1 - box.col0);
            mask.assign(maskWidth * std::size_t(box.row1 - box.row0), 0);
            auto mark = [&](const Rect& local, const CornerPiece* piece) {
                // Shape parts are in panel coordinates. Clipping them to the frame keeps each
                // index within `box`; a part sticking out would otherwise write outside the mask.
                const std::optional<Rect> area = intersection(local.offsetBy(f.x, f.y), f);
                if (!area)
                    return;
                const PixelGrid::Range r = grid.range(*area);
                for (int row = r.row0; row < r.row1; ++row) {
                    for (int col = r.col0; col < r.col1; ++col) {
                        if (piece) {
                            const Point c = grid.centre(col, row);
                            if (!simpaint::inCornerPiece(*piece, {c.x - f.x, c.y - f.y}))
                                continue;
                        }
                        // Parts are joined in the mask before anything is painted, so where two
                        // overlap a translucent panel is still blended only once.
                        mask[std::size_t(row - box.row0) * maskWidth + std::size_t(col - box.col0)] = 1;
                    }
                }
            };
            for (const Rect& rect : panel.shape->rects)
                mark(rect, nullptr);
            for (const CornerPiece& piece : panel.shape->corners) {
                // The geometry's rectangle only narrows the pixels to visit; `inCornerPiece` then
                // decides for each centre. A piece without geometry adds nothing.
                if (const auto geometry = simpaint::cornerGeometry(piece))
                    mark(geometry->first, &piece);
            }
        }
        if (panel.drawing) {
            const Drawing& drawing = *panel.drawing;
            // The black is a carrier for the panel's alpha; its red, green and blue are not used
            // when a colour function is given.
            paint(box, panel.shape ? &mask : nullptr, Color{0, 0, 0, panelAlpha},
                  [&](Point c) { return simpaint::drawingColorAt(drawing, {c.x - f.x, c.y - f.y}, m_compositing); });
        } else {
            Color color = panel.config.background;
            color.alpha = simpaint::clamp01(color.alpha) * panelAlpha;
            paint(box, panel.shape ? &mask : nullptr, color, nullptr);
        }
    }
    return image;
}

// Blends the same stack as `render`, but in floating point and for the exact point, without
// rounding to pixels between layers.
Color SimWindowServer::colorAt(Point p) const {
    if (!onAnyScreen(p))
        return Color::clear();
    Color result = desktopColor;
    for (std::uint32_t number : m_stack) {
        if (auto color = paintAt(number, p))
            result = simpaint::over(*color, result);
    }
    return result;
}

bool SimWindowServer::isBlackAt(Point p) const {
    const Color c = colorAt(p);
    // Half of one 8-bit step, about 0.00196: a channel of 0.001 still counts as black, while 1/255
    // (about 0.0039) does not. Alpha must be within the same distance of 1, so a clear point
    // outside the screens is not black.
    constexpr double tolerance = 0.5 / 255.0;
    return c.alpha > 1 - tolerance && c.red < tolerance && c.green < tolerance && c.blue < tolerance;
}

} // namespace nokto
