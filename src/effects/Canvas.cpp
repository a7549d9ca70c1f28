/*
 * Draws fills, strokes, gradients, pictures and blurred glows into a caller's image, with cairo
 * working on that image's own memory. The constructor wraps the pixels in a surface and a context;
 * when the image or the library cannot be used both stay null, and drawing calls return without
 * effect. Figures arrive as paths, which setPath replays onto the context before they are filled,
 * stroked or clipped, and an active shadow is painted before its figure. clear and fillRect write
 * the pixel words directly, so they flush the surface first and mark it dirty afterwards. The
 * operator and line cap go back to their defaults after a change, because later calls rely on
 * them.
 */
#include "effects/Canvas.h"

#include "effects/CairoLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace nokto {

namespace {

// cairo's functions; the library is open whenever a canvas has a surface to draw on.
const CairoLibrary& cairoCalls() { return *CairoLibrary::open(); }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Channels are limited to 0...1 and passed unpremultiplied; cairo multiplies them by alpha itself.
void setSource(cairo_t* cr, Color c) {
    cairoCalls().set_source_rgba(cr, clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha));
}

// One pass of a box blur of radius `r` along a row of `n` samples, in place; outside is 0. `mul` divides by
// the box width as a 24-bit fixed-point product.
void boxBlurRow(std::uint8_t* row, int n, int r, std::uint32_t mul, std::vector<std::uint8_t>& scratch) {
    // The row is overwritten while the window moves, but the sample that leaves the window must be
    // subtracted with its value from before the blur, hence the copy.
    scratch.assign(row, row + n);
    // The window of the first sample spans -r...r, of which only 0...r exist; the min keeps a
    // radius wider than the row within it.
    std::uint32_t sum = 0;
    for (int i = 0; i <= std::min(r, n - 1); ++i)
        sum += scratch[std::size_t(i)];
    for (int i = 0; i < n; ++i) {
        // Adding half of 2^24 rounds to nearest. The sum is at most 255 * (2r + 1), so the product
        // stays within 255 * 2^24 and fits 32 bits even with the rounding. With r = 1, mul is
        // 5592405 and a full window of 765 gives 255.
        row[i] = std::uint8_t((sum * mul + (1u << 23)) >> 24);
        // Slides the running sum one place on, so the cost per sample does not depend on the
        // radius. With r = 2, going from i = 4 to 5 adds sample 7 and drops sample 2.
        const int enter = i + r + 1;
        const int leave = i - r;
        if (enter < n)
            sum += scratch[std::size_t(enter)];
        if (leave >= 0)
            sum -= scratch[std::size_t(leave)];
    }
}

// One pass of a box blur of radius `r` down the columns, row by row so memory is read in order.
void boxBlurColumns(std::uint8_t* data, int w, int h, int stride, int r, std::uint32_t mul,
                    std::vector<std::uint8_t>& copy, std::vector<std::uint32_t>& sums) {
    // Same reason as in the row pass: rows already written are still needed unblurred when they
    // leave the window. The copy includes the stride padding, so row offsets match those of
    // `data`.
    copy.assign(data, data + std::ptrdiff_t(h) * stride);
    // One running sum per column, moved down together as the window passes from row to row.
    sums.assign(std::size_t(w), 0);
    const auto row = [&](int y) { return copy.data() + std::ptrdiff_t(y) * stride; };
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        for (int x = 0; x < w; ++x)
            sums[std::size_t(x)] += row(y)[x];
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = data + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < w; ++x)
            out[x] = std::uint8_t((sums[std::size_t(x)] * mul + (1u << 23)) >> 24);
        const int enter = y + r + 1;
        const int leave = y - r;
        if (enter < h)
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] += row(enter)[x];
        if (leave >= 0)
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] -= row(leave)[x];
    }
}

// An alpha mask enlarged `k` times to `w` x `h` with bilinear sampling (sample centres aligned), in 8-bit
// fixed point: cheaper than a scaled pattern and as smooth.
cairo_surface_t* stretchAlpha(cairo_surface_t* small, int k, int w, int h) {
    // A failed surface is still returned, not null: the caller checks its status and must release
    // it in either case.
    cairo_surface_t* big = cairoCalls().image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairoCalls().surface_status(big) != CAIRO_STATUS_SUCCESS)
        return big;
    // Pending drawing has to reach the memory before the samples are read directly.
    cairoCalls().surface_flush(small);
    const std::uint8_t* src = cairoCalls().image_surface_get_data(small);
    const int sw = cairoCalls().image_surface_get_width(small);
    const int sh = cairoCalls().image_surface_get_height(small);
    const int sstride = cairoCalls().image_surface_get_stride(small);
    std::uint8_t* dst = cairoCalls().image_surface_get_data(big);
    const int dstride = cairoCalls().image_surface_get_stride(big);

    // Where each output column or row falls among the samples: the lower sample and the weight (0...256)
    // of the upper one.
    struct Tap {
        int index;
        int weight;
    };
    const auto taps = [k](int n, int samples) {
        std::vector<Tap> result(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Maps the centre of output pixel i to sample coordinates. With k = 4, i = 2 gives
            // 0.125, so sample 0 with weight 32 for sample 1; i = 5 gives 0.875 and weight 224.
            const double u = (i + 0.5) / k - 0.5;
            const int lower = int(std::floor(u));
            const int weight = int(std::lround((u - lower) * 256));
            // Ahead of the first sample's centre the lower index is -1, and the forced weight of
            // 256 takes sample 0 at full strength instead of blending it with the zero outside.
            // With k = 4 this holds for i = 0 and 1.
            result[std::size_t(i)] = {std::clamp(lower, -1, samples - 1), lower < 0 ? 256 : weight};
        }
        return result;
    };
    const std::vector<Tap> columns = taps(w, sw);
    const std::vector<Tap> rows = taps(h, sh);
    // Samples outside the mask read as 0, so a tap may name index -1 or have its upper neighbour
    // one past the last sample.
    const auto at = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= sw || y >= sh)
            return 0;
        return src[std::ptrdiff_t(y) * sstride + x];
    };
    // Each sample row widened once, then rows blended.
    std::vector<std::uint16_t> upper(static_cast<std::size_t>(w)), lower(static_cast<std::size_t>(w));
    // Tap indices start at -1, so -2 matches no row and the first output row fills both buffers.
    int upperRow = -2, lowerRow = -2;
    const auto widen = [&](int y, std::vector<std::uint16_t>& out) {
        for (int x = 0; x < w; ++x) {
            const Tap t = columns[std::size_t(x)];
            // Keeps four fractional bits: the largest value is 255 * 256 >> 4 = 4080, which fits
            // 16 bits and leaves the rounding to the vertical blend.
            out[std::size_t(x)] = std::uint16_t((at(t.index, y) * (256 - t.weight) + at(t.index + 1, y) * t.weight) >> 4);
        }
    };
    for (int y = 0; y < h; ++y) {
        const Tap t = rows[std::size_t(y)];
        // The row index never decreases from one output row to the next, so the buffers change
        // only when it moves on. On a step of one the old upper row becomes the lower by a swap,
        // and just one new row is widened.
        if (lowerRow != t.index) {
            if (upperRow == t.index)
                std::swap(lower, upper);
            else
                widen(t.index, lower);
            lowerRow = t.index;
            widen(t.index + 1, upper);
            upperRow = t.index + 1;
        }
        // The weights add up to 256 and the inputs carry four extra bits, so a shift by 12 returns
        // to 8 bits. A full 4080 gives 4080 * 256 + 2048, which shifts down to 255.
        std::uint8_t* out = dst + std::ptrdiff_t(y) * dstride;
        for (int x = 0; x < w; ++x)
            out[x] = std::uint8_t((lower[std::size_t(x)] * std::uint32_t(256 - t.weight) +
                                   upper[std::size_t(x)] * std::uint32_t(t.weight) + (1u << 11)) >> 12);
    }
    // Tells cairo that the pixels were changed behind its back before the surface is used as a
    // mask.
    cairoCalls().surface_mark_dirty(big);
    return big;
}

// Three box passes each way approximate a Gaussian of deviation `sigma`.
void blurAlpha(cairo_surface_t* mask, double sigma) {
    // A box of width 2r + 1 has variance ((2r + 1)^2 - 1) / 12, and three passes add up to three
    // times that. Setting the total to sigma^2 and solving for r gives this line. For sigma = 2 it
    // is (4.12 - 1) / 2 = 1.56, rounded to 2.
    const int r = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    // Below a deviation of about 0.87 the radius rounds to 0 and the mask stays sharp.
    if (r < 1)
        return;
    cairoCalls().surface_flush(mask);
    std::uint8_t* data = cairoCalls().image_surface_get_data(mask);
    const int w = cairoCalls().image_surface_get_width(mask);
    const int h = cairoCalls().image_surface_get_height(mask);
    const int stride = cairoCalls().image_surface_get_stride(mask);
    // The division rounds down, which keeps the products in the box passes inside 32 bits.
    const std::uint32_t mul = std::uint32_t((1u << 24) / std::uint32_t(2 * r + 1));
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint32_t> sums;
    // Both directions share `scratch`; each pass assigns it afresh, so nothing carries over except
    // the allocation.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxBlurRow(data + std::ptrdiff_t(y) * stride, w, r, mul, scratch);
        boxBlurColumns(data, w, h, stride, r, mul, scratch, sums);
    }
    cairoCalls().surface_mark_dirty(mask);
}

} // namespace

// The size check matters because cairo is handed a bare pointer and would write past a pixel array
// shorter than width * height.
Canvas::Canvas(Image& image) : m_image(image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return;
    // Without the library the canvas draws nothing, as it does for an image it cannot draw on.
    if (!CairoLibrary::open())
        return;
    // The image's words are native-endian premultiplied ARGB, which is the layout cairo draws into.
    m_surface = cairoCalls().image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, image.width, image.height,
                                                           image.width * 4);
    // cairo reports failure through a surface in an error state, which still has to be released.
    // Resetting the pointer to null is what makes the later calls return early.
    if (cairoCalls().surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairoCalls().surface_destroy(m_surface);
        m_surface = nullptr;
        return;
    }
    m_cr = cairoCalls().create(m_surface);
}

// The context goes first because it holds a reference to the surface. The flush then completes
// drawing into the image's pixels, which belong to the caller and are not freed here.
Canvas::~Canvas() {
    if (m_cr)
        cairoCalls().destroy(m_cr);
    if (m_surface) {
        cairoCalls().surface_flush(m_surface);
        cairoCalls().surface_destroy(m_surface);
    }
}

void Canvas::clear() {
    if (!m_surface)
        return;
    // Drawing still pending in cairo must be finished first, or it could land on the cleared
    // pixels. The clear goes straight to memory, so a clip does not limit it.
    cairoCalls().surface_flush(m_surface);
    std::fill(m_image.pixels.begin(), m_image.pixels.end(), 0u);
    cairoCalls().surface_mark_dirty(m_surface);
}

// Blends over what is there, so only an opaque colour replaces the old pixels. Going through
// fillRect, it ignores the clip and the scale.
void Canvas::fillAll(Color color) { fillRect({0, 0, double(width()), double(height())}, color); }

// Computes the pixels itself instead of calling cairo, so neither the context's clip nor its scale
// applies and no shadow is drawn.
void Canvas::fillRect(const Rect& rect, Color color) {
    if (!m_surface || !rect.isFinite())
        return;
    const double alpha = clamp01(color.alpha);
    // Cutting the rectangle to the bitmap first bounds the later conversions to int and the row
    // pointers. A rectangle lying wholly outside ends up with x1 <= x0 or y1 <= y0 and is dropped.
    const double x0 = std::max(rect.minX(), 0.0), x1 = std::min(rect.maxX(), double(width()));
    const double y0 = std::max(rect.minY(), 0.0), y1 = std::min(rect.maxY(), double(height()));
    if (!(x1 > x0 && y1 > y0) || alpha <= 0)
        return;
    cairoCalls().surface_flush(m_surface);
    const double sr = clamp01(color.red) * 255, sg = clamp01(color.green) * 255, sb = clamp01(color.blue) * 255;
    const auto channel = [](double v) { return std::uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    // A pixel the rectangle covers by `cover` of its area.
    const auto blend = [&](std::uint32_t d, double cover) {
        // Coverage acts as extra transparency in a source-over blend. Opaque black covering a
        // quarter of a white pixel gives a = 0.25: alpha stays 255 and each colour channel becomes
        // 191.
        const double a = alpha * cover;
        const double keep = 1 - a;
        return (channel(255 * a + double(d >> 24) * keep) << 24) |
               (channel(sr * a + double((d >> 16) & 0xFF) * keep) << 16) |
               (channel(sg * a + double((d >> 8) & 0xFF) * keep) << 8) | channel(sb * a + double(d & 0xFF) * keep);
    };
    // Pixels wholly inside take the colour at full strength: one packed value, blended in integers.
    const std::uint32_t a8 = channel(255 * alpha);
    // An old channel is at most 255, so scaled it is at most inv, and the new colour channels are
    // at most a8. Their sum therefore never exceeds 255 and cannot carry into the next channel. At
    // alpha 0.5, a8 is 128 and inv 127, and white contributes 127.
    const std::uint32_t inv = 255 - a8;
    const std::uint32_t r8 = channel(sr * alpha), g8 = channel(sg * alpha), b8 = channel(sb * alpha);
    const std::uint32_t packed = (a8 << 24) | (r8 << 16) | (g8 << 8) | b8;
    const auto scale = [inv](std::uint32_t c) { return (c * inv + 127) / 255; };

    // The pixels touched, against those covered whole below. From x0 = 1.25 to x1 = 4.5 the
    // columns 1...4 are touched, 2 and 3 are whole, and 1 and 4 get 0.75 and 0.5. A sliver inside
    // one pixel has ix0 > ix1, so no column counts as whole.
    const int px0 = int(std::floor(x0)), px1 = int(std::ceil(x1));
    const int py0 = int(std::floor(y0)), py1 = int(std::ceil(y1));
    const int ix0 = int(std::ceil(x0)), ix1 = int(std::floor(x1)); // columns covered whole
    for (int py = py0; py < py1; ++py) {
        // The height of this pixel row that lies inside the rectangle, from above 0 to 1.
        const double cy = std::min(double(py + 1), y1) - std::max(double(py), y0);
        std::uint32_t* row = m_image.pixels.data() + std::size_t(py) * std::size_t(width());
        const bool wholeRow = cy >= 1;
        for (int px = px0; px < px1; ++px) {
            if (wholeRow && px >= ix0 && px < ix1) {
                // An opaque colour leaves nothing of the old pixels, so the run is simply
                // overwritten.
                if (inv == 0) {
                    std::fill(row + px, row + ix1, packed);
                } else {
                    for (int x = px; x < ix1; ++x) {
                        const std::uint32_t d = row[x];
                        if (d == 0) { // over nothing the colour is the result
                            row[x] = packed;
                            continue;
                        }
                        row[x] = ((a8 + scale(d >> 24)) << 24) | ((r8 + scale((d >> 16) & 0xFF)) << 16) |
                                 ((g8 + scale((d >> 8) & 0xFF)) << 8) | (b8 + scale(d & 0xFF));
                    }
                }
                // The whole run up to ix1 is done; the loop's increment then continues with the
                // partly covered column on the right, if there is one.
                px = ix1 - 1;
                continue;
            }
            const double cx = std::min(double(px + 1), x1) - std::max(double(px), x0);
            row[px] = blend(row[px], cx * cy);
        }
    }
    cairoCalls().surface_mark_dirty(m_surface);
}

// Replaces the context's current path. It takes the context as a parameter because drawShadow
// replays the same figure onto its mask as well.
void Canvas::setPath(cairo_t* cr, const CanvasPath& path) const {
    cairoCalls().new_path(cr);
    for (const CanvasPath::Element& e : path.elements()) {
        switch (e.kind) {
        case CanvasPath::Element::Kind::move:
            cairoCalls().move_to(cr, e.point.x, e.point.y);
            break;
        case CanvasPath::Element::Kind::line:
            cairoCalls().line_to(cr, e.point.x, e.point.y);
            break;
        case CanvasPath::Element::Kind::close:
            cairoCalls().close_path(cr);
            break;
        case CanvasPath::Element::Kind::circle:
            // A circle without a positive, finite radius adds nothing; the radial gradients count
            // on this to get no hole when r0 is 0 or less.
            if (e.radius > 0 && std::isfinite(e.radius)) {
                // Without a new subpath cairo would join the current point to the start of the arc
                // with a straight line.
                cairoCalls().new_sub_path(cr);
                cairoCalls().arc(cr, e.point.x, e.point.y, e.radius, 0, 2 * M_PI);
                cairoCalls().close_path(cr);
            }
            break;
        }
    }
}

void Canvas::fill(const CanvasPath& path, Color color, FillRule rule) {
    if (!m_cr || path.isEmpty())
        return;
    // The glow is painted before the figure so that it lies behind it. Both calls set up the path
    // again, since the shadow pass leaves none on the context.
    if (m_shadow)
        drawShadow(path, Paint::fill, rule, 0);
    setPath(m_cr, path);
    // The fill rule persists in the context, so it is set on each fill instead of relying on the
    // last one.
    cairoCalls().set_fill_rule(m_cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSource(m_cr, color);
    cairoCalls().fill(m_cr);
}

void Canvas::stroke(const CanvasPath& path, Color color, double lineWidth) {
    // Written as a negation so that a line width of NaN is turned away too.
    if (!m_cr || path.isEmpty() || !(lineWidth > 0))
        return;
    if (m_shadow)
        drawShadow(path, Paint::stroke, FillRule::nonZero, lineWidth);
    setPath(m_cr, path);
    cairoCalls().set_line_width(m_cr, lineWidth);
    setSource(m_cr, color);
    cairoCalls().stroke(m_cr);
}

void Canvas::fillRadialGradient(Point centre, double r0, Color c0, double r1, Color c1) {
    if (!m_cr || !(r1 > r0))
        return;
    cairo_pattern_t* pattern = cairoCalls().pattern_create_radial(centre.x, centre.y, std::max(r0, 0.0), centre.x,
                                                           centre.y, r1);
    // Offset 0 lies on the start circle and offset 1 on the end circle, so the stops correspond to
    // r0 and r1.
    cairoCalls().pattern_add_color_stop_rgba(pattern, 0, clamp01(c0.red), clamp01(c0.green), clamp01(c0.blue),
                                      clamp01(c0.alpha));
    cairoCalls().pattern_add_color_stop_rgba(pattern, 1, clamp01(c1.red), clamp01(c1.green), clamp01(c1.blue),
                                      clamp01(c1.alpha));
    cairoCalls().pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Padding would also paint inside the start circle; the even-odd hole leaves that part untouched.
    CanvasPath area;
    area.addRect({0, 0, double(width()), double(height())});
    area.addCircle(centre, r0);
    setPath(m_cr, area);
    cairoCalls().set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairoCalls().set_source(m_cr, pattern);
    cairoCalls().fill(m_cr);
    // The context keeps its own reference to the source, so this only gives up the one from
    // creation.
    cairoCalls().pattern_destroy(pattern);
}

void Canvas::keepInside(const CanvasPath& path) {
    if (!m_cr)
        return;
    setPath(m_cr, path);
    cairoCalls().set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    // DEST_IN keeps the old pixels in proportion to the source's alpha, here 1 inside the path. It
    // also acts outside the figure, where it clears, though a clip still limits it. An empty path
    // is therefore not skipped: it erases everything within the clip.
    cairoCalls().set_operator(m_cr, CAIRO_OPERATOR_DEST_IN);
    cairoCalls().set_source_rgba(m_cr, 0, 0, 0, 1);
    cairoCalls().fill(m_cr);
    // The other drawing methods never set the operator and expect source-over.
    cairoCalls().set_operator(m_cr, CAIRO_OPERATOR_OVER);
}

void Canvas::setShadow(double blur, Color color) {
    // Negative, NaN and infinite spreads become 0, which still draws a copy of the figure, only
    // unblurred. The shadow is kept here and not in cairo's state, so save and restore do not
    // affect it.
    if (!(blur >= 0) || !std::isfinite(blur))
        blur = 0;
    m_shadow = Shadow{blur, color};
}

void Canvas::clearShadow() { m_shadow.reset(); }

// Needs m_shadow to be set, which fill and stroke check. The figure is drawn as an alpha mask,
// blurred, and then used to apply the shadow colour.
void Canvas::drawShadow(const CanvasPath& path, Paint paint, FillRule rule, double lineWidth) {
    if (clamp01(m_shadow->color.alpha) <= 0)
        return;
    const double sigma = m_shadow->blur / 2;
    // Beyond three deviations a Gaussian is practically zero. A blur of 18 gives sigma 9 and a
    // margin of 28 pixels.
    const double margin = std::ceil(3 * sigma) + 1;

    // Only the part of the figure near the bitmap can throw a glow onto it.
    setPath(m_cr, path);
    double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
    if (paint == Paint::stroke) {
        cairoCalls().set_line_width(m_cr, lineWidth);
        cairoCalls().stroke_extents(m_cr, &ex0, &ey0, &ex1, &ey1);
    } else {
        cairoCalls().fill_extents(m_cr, &ex0, &ey0, &ex1, &ey1);
    }
    cairoCalls().new_path(m_cr);
    // The box is the figure's extent plus the margin, cut to the bitmap plus the same margin,
    // because parts just outside still glow inward. This bounds the mask's size even for a huge
    // figure.
    const int x0 = int(std::floor(std::max(ex0 - margin, -margin)));
    const int y0 = int(std::floor(std::max(ey0 - margin, -margin)));
    const int x1 = int(std::ceil(std::min(ex1 + margin, width() + margin)));
    const int y1 = int(std::ceil(std::min(ey1 + margin, height() + margin)));
    if (x1 <= x0 || y1 <= y0)
        return;

    // A wide glow is soft anyway: it is blurred at a fraction of the size and stretched back, which keeps
    // its cost the same whatever the spread.
    const int k = std::max(1, int(sigma / 4));
    // Rounds up so the small mask covers the last partial block: 100 pixels at k = 3 need 34
    // samples. With sigma 9, k is 2.
    const int mw = (x1 - x0 + k - 1) / k, mh = (y1 - y0 + k - 1) / k;
    cairo_surface_t* mask = cairoCalls().image_surface_create(CAIRO_FORMAT_A8, mw, mh);
    if (cairoCalls().surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairoCalls().surface_destroy(mask);
        return;
    }
    cairo_t* mcr = cairoCalls().create(mask);
    // The later translate applies to path coordinates first, so it is in full-size pixels: (x0,
    // y0) moves to the origin and the result is then shrunk by k.
    cairoCalls().scale(mcr, 1.0 / k, 1.0 / k);
    cairoCalls().translate(mcr, -x0, -y0);
    setPath(mcr, path);
    cairoCalls().set_source_rgba(mcr, 0, 0, 0, 1);
    if (paint == Paint::stroke) {
        cairoCalls().set_line_width(mcr, lineWidth);
        cairoCalls().stroke(mcr);
    } else {
        cairoCalls().set_fill_rule(mcr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairoCalls().fill(mcr);
    }
    cairoCalls().destroy(mcr);
    // The mask is k times smaller, so the deviation shrinks by the same factor.
    blurAlpha(mask, sigma / k);

    // Taking another reference when no stretching is needed gives `glow` its own count in both
    // cases, so the two releases at the end always balance.
    cairo_surface_t* glow = k > 1 ? stretchAlpha(mask, k, x1 - x0, y1 - y0) : cairoCalls().surface_reference(mask);
    // If the enlarged mask could not be made the glow is left out, and the caller still draws the
    // figure.
    if (cairoCalls().surface_status(glow) == CAIRO_STATUS_SUCCESS) {
        setSource(m_cr, m_shadow->color);
        cairoCalls().mask_surface(m_cr, glow, x0, y0);
    }
    cairoCalls().surface_destroy(glow);
    cairoCalls().surface_destroy(mask);
}

} // namespace nokto

namespace nokto {

namespace {

// Hands back the pattern it was given, so ownership stays with the caller, which destroys it after
// the fill.
cairo_pattern_t* withStops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops) {
    for (const GradientStop& stop : stops)
        cairoCalls().pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), std::clamp(stop.color.red, 0.0, 1.0),
                                          std::clamp(stop.color.green, 0.0, 1.0), std::clamp(stop.color.blue, 0.0, 1.0),
                                          std::clamp(stop.color.alpha, 0.0, 1.0));
    cairoCalls().pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    return pattern;
}

} // namespace

// An active shadow is not applied here; only fill and stroke draw one.
void Canvas::fillLinearGradient(const CanvasPath& path, Point from, Point to, const std::vector<GradientStop>& stops) {
    if (!m_cr || path.isEmpty() || stops.empty())
        return;
    cairo_pattern_t* pattern = withStops(cairoCalls().pattern_create_linear(from.x, from.y, to.x, to.y), stops);
    setPath(m_cr, path);
    cairoCalls().set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairoCalls().set_source(m_cr, pattern);
    cairoCalls().fill(m_cr);
    cairoCalls().pattern_destroy(pattern);
}

void Canvas::fillRadialGradient(Point centre, double r0, double r1, const std::vector<GradientStop>& stops) {
    if (!m_cr || !(r1 > r0) || stops.empty())
        return;
    cairo_pattern_t* pattern =
        withStops(cairoCalls().pattern_create_radial(centre.x, centre.y, std::max(r0, 0.0), centre.x, centre.y, r1), stops);
    // Padding would also paint inside the start circle; the even-odd hole leaves that part untouched.
    double x0 = 0, y0 = 0, x1 = width(), y1 = height();
    // The area must cover the bitmap in the scaled coordinates the path uses. With a scale of 2, a
    // bitmap 800 pixels wide ends at x = 400.
    cairoCalls().device_to_user(m_cr, &x0, &y0);
    cairoCalls().device_to_user(m_cr, &x1, &y1);
    CanvasPath area;
    area.addRect({x0, y0, x1 - x0, y1 - y0});
    area.addCircle(centre, r0);
    setPath(m_cr, area);
    cairoCalls().set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairoCalls().set_source(m_cr, pattern);
    cairoCalls().fill(m_cr);
    cairoCalls().set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairoCalls().pattern_destroy(pattern);
}

void Canvas::strokeWithCap(const CanvasPath& path, Color color, double lineWidth, LineCap cap) {
    if (!m_cr)
        return;
    cairoCalls().set_line_cap(m_cr, cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    stroke(path, color, lineWidth);
    // stroke does not set the cap itself, so a round one would carry over to later strokes.
    cairoCalls().set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
}

void Canvas::save() {
    if (m_cr)
        cairoCalls().save(m_cr);
}

// Each restore needs an earlier save; an unmatched one puts the cairo context into an error state
// in which further drawing is ignored.
void Canvas::restore() {
    if (m_cr)
        cairoCalls().restore(m_cr);
}

// The new path is intersected with the clip already in force, so clips can only narrow until a
// restore. An empty path shuts out cairo's drawing altogether.
void Canvas::clipTo(const CanvasPath& path) {
    if (!m_cr)
        return;
    setPath(m_cr, path);
    cairoCalls().set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairoCalls().clip(m_cr);
}

void Canvas::drawImage(const Image& image, const Rect& into) {
    if (!m_cr || image.width < 1 || image.height < 1 || !(into.width > 0 && into.height > 0) ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return;
    Image copy = image; // cairo reads the words; the caller's picture stays untouched
    cairo_surface_t* picture = cairoCalls().image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, copy.width, copy.height,
                                                                   copy.width * 4);
    cairoCalls().save(m_cr);
    // Moves the origin to the target corner and then stretches, so the picture can be drawn at its
    // own size from (0, 0). A picture 64 wide going into 128 gets a factor of 2.
    cairoCalls().translate(m_cr, into.x, into.y);
    cairoCalls().scale(m_cr, into.width / copy.width, into.height / copy.height);
    cairoCalls().set_source_surface(m_cr, picture, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after set_source_surface has
    // created that pattern.
    cairoCalls().pattern_set_filter(cairoCalls().get_source(m_cr), CAIRO_FILTER_GOOD);
    cairoCalls().rectangle(m_cr, 0, 0, copy.width, copy.height);
    cairoCalls().fill(m_cr);
    // Besides undoing the transform, this drops the picture as the context's source. That must
    // happen before `copy` goes out of scope, since the surface points into its pixels.
    cairoCalls().restore(m_cr);
    cairoCalls().surface_destroy(picture);
}

void Canvas::scaleBy(double factor) {
    // Zero, negative and NaN factors are ignored; a zero scale has no inverse and would put the
    // context into an error state. Successive factors multiply.
    if (m_cr && factor > 0)
        cairoCalls().scale(m_cr, factor, factor);
}

} // namespace nokto
