#include "ui/BlurCache.h"

#include <QByteArray>
#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nokto {

namespace {

struct ShadowImage {
    QImage image;
    QPointF origin; // top-left in logical points, relative to the path's coordinates
};

QCache<QByteArray, ShadowImage>& cache() {
    static QCache<QByteArray, ShadowImage> images(64);
    return images;
}

// The path's points are told apart to a hundredth of a point; the key is packed binary, not text, as a shadow
// is looked up on every paint that reaches it.
QByteArray keyOf(const QPainterPath& path, const QColor& colour, double radius, double scale) {
    QByteArray key;
    key.reserve(int(sizeof(QRgb) + 2 * sizeof(double)) + path.elementCount() * int(sizeof(qint64) * 2 + 1));
    const auto append = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    append(colour.rgba());
    append(radius);
    append(scale);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        key.append(char(e.type));
        append(qint64(std::llround(e.x * 100)));
        append(qint64(std::llround(e.y * 100)));
    }
    return key;
}

// A pixel's four channels spread over the four 16-bit lanes of one number, so a window's sums add up at once:
// a sum stays below 65536 for any window up to 257 pixels, and each lane holds what was added to it, so taking a
// pixel out again borrows from no other lane.
std::uint64_t spread(std::uint32_t v) {
    const std::uint64_t x = v;
    return (x & 0xff) | ((x & 0xff00) << 8) | ((x & 0xff0000) << 16) | ((x & 0xff000000) << 24);
}

// The pixels that may not be transparent: columns [left, right) of rows [top, bottom). A blur's box pass
// reaches `r` pixels beyond them along its direction and nowhere else.
struct LiveArea {
    int left, top, right, bottom;
};

// One box blur pass along lines of premultiplied ARGB pixels, a pixel `step` apart in a line and lines
// `lineStep` apart, with a running sum. Only lines [firstLine, lastLine) hold anything, and in each only
// positions [from, to); beyond them lie transparent pixels, so each line is summed over that span grown by the
// box and left alone elsewhere. Lines are `len` pixels long.
void boxPass(std::uint32_t* px, int firstLine, int lastLine, int from, int to, int len, std::ptrdiff_t step,
             std::ptrdiff_t lineStep, int r) {
    // Wider boxes than the lanes hold are not asked for: a blur of 128 pixels' box is far beyond any shadow drawn.
    r = std::min(r, 128);
    if (r <= 0 || from >= to)
        return;
    const int begin = std::max(from - r, 0), end = std::min(to + r, len), span = end - begin;
    std::vector<std::uint64_t> line(static_cast<std::size_t>(span));
    const std::uint32_t window = 2 * r + 1;
    // A sum over the window (at most 255 × window) divided by it, rounded down, in one multiplication.
    const std::uint64_t reciprocal = ((std::uint64_t(1) << 32) + window - 1) / window;
    const auto lane = [reciprocal](std::uint64_t sum, int c) {
        return std::uint32_t((((sum >> (16 * c)) & 0xffff) * reciprocal) >> 32) << (8 * c);
    };
    for (int l = firstLine; l < lastLine; ++l) {
        std::uint32_t* at = px + l * lineStep + begin * step;
        for (int i = 0; i < span; ++i)
            line[std::size_t(i)] = spread(at[i * step]);
        std::uint64_t sum = 0;
        for (int i = 0; i <= std::min(r, span - 1); ++i)
            sum += line[std::size_t(i)];
        for (int i = 0; i < span; ++i) {
            at[i * step] = lane(sum, 0) | lane(sum, 1) | lane(sum, 2) | lane(sum, 3);
            if (i - r >= 0)
                sum -= line[std::size_t(i - r)];
            if (i + r + 1 < span)
                sum += line[std::size_t(i + r + 1)];
        }
    }
}

} // namespace

BlurCache& BlurCache::shared() {
    static BlurCache instance;
    return instance;
}

QImage BlurCache::blurred(const QImage& source, double radiusPixels) {
    const double sigma = std::max(radiusPixels / 2, 0.0);
    const int margin = int(std::ceil(sigma * 3));
    const QImage premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied
                                     ? source
                                     : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage image(source.width() + 2 * margin, source.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::size_t lineBytes = std::size_t(source.width()) * sizeof(std::uint32_t);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(image.scanLine(y + margin) + margin * sizeof(std::uint32_t), premultiplied.constScanLine(y),
                    lineBytes);
    if (sigma <= 0)
        return image;
    // Three box passes each way approach a Gaussian of this sigma, in place on the image's pixels.
    const int box = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    auto* px = reinterpret_cast<std::uint32_t*>(image.bits());
    const int w = image.width(), h = image.height();
    const std::ptrdiff_t stride = image.bytesPerLine() / std::ptrdiff_t(sizeof(std::uint32_t));
    // The margin stays transparent until the passes spread the picture into it: each pass sums only the lines
    // and the stretch of them that hold something, which for a small picture is well under half the image.
    LiveArea live{margin, margin, margin + source.width(), margin + source.height()};
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(px, live.top, live.bottom, live.left, live.right, w, 1, stride, box);
        live.left = std::max(live.left - box, 0);
        live.right = std::min(live.right + box, w);
        boxPass(px, live.left, live.right, live.top, live.bottom, h, stride, 1, box);
        live.top = std::max(live.top - box, 0);
        live.bottom = std::min(live.bottom + box, h);
    }
    return image;
}

namespace {

// The shape to blur, in bands of a few rows, without antialiasing (the blur softens its edges anyway): the
// toolkit hands a fill of more than about a hundred spans to its picture threads and wakes every one of
// them, and a ring's glow is made anew each time the countdown's ring steps on.
void paintShape(QImage& shape, const QPainterPath& path, const QColor& colour, QPointF origin, double scale) {
    constexpr int bandRows = 32;
    QPainter sp(&shape);
    for (int y = 0; y < shape.height(); y += bandRows) {
        sp.save();
        sp.setClipRect(0, y, shape.width(), bandRows);
        sp.translate(1, 1);
        sp.scale(scale, scale);
        sp.translate(-origin);
        sp.fillPath(path, colour);
        sp.restore();
    }
}

} // namespace

void BlurCache::drawShadow(QPainter& p, const QPainterPath& path, const QColor& colour, double radius, QPointF offset,
                           double scale) {
    if (colour.alpha() == 0 || path.isEmpty())
        return;
    const QByteArray key = keyOf(path, colour, radius, scale);
    ShadowImage* shadow = cache().object(key);
    if (!shadow) {
        const QRectF bounds = path.boundingRect();
        QImage shape(int(std::ceil(bounds.width() * scale)) + 2, int(std::ceil(bounds.height() * scale)) + 2,
                     QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        paintShape(shape, path, colour, bounds.topLeft(), scale);
        QImage image = blurred(shape, radius * scale);
        const double margin = (image.width() - shape.width()) / 2.0;
        image.setDevicePixelRatio(scale);
        shadow = new ShadowImage{image, bounds.topLeft() - QPointF((margin + 1) / scale, (margin + 1) / scale)};
        cache().insert(key, shadow);
    }
    p.drawImage(shadow->origin + offset, shadow->image);
}

std::size_t BlurCache::size() const { return std::size_t(cache().size()); }

void BlurCache::clear() { cache().clear(); }

} // namespace nokto
