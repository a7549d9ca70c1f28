#include "ui/BlurCache.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nokto {

namespace {

struct ShadowImage {
    QImage image;
    QPointF origin; // top-left in logical points, relative to the path's coordinates
};

QCache<QString, ShadowImage>& cache() {
    static QCache<QString, ShadowImage> images(64);
    return images;
}

QString keyOf(const QPainterPath& path, const QColor& colour, double radius, double scale) {
    QString key = QStringLiteral("%1/%2/%3/").arg(colour.rgba()).arg(radius).arg(scale);
    key.reserve(key.size() + path.elementCount() * 16);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        key += QString::number(int(e.type)) + QLatin1Char(',') + QString::number(e.x, 'f', 2) + QLatin1Char(',') +
               QString::number(e.y, 'f', 2) + QLatin1Char(';');
    }
    return key;
}

// One box blur pass over `lines` lines of `len` premultiplied ARGB pixels, a pixel `step` apart in a line and
// lines `lineStep` apart, with a running sum.
void boxPass(std::uint32_t* px, int lines, int len, std::ptrdiff_t step, std::ptrdiff_t lineStep, int r) {
    if (r <= 0)
        return;
    std::vector<std::uint32_t> line(len);
    const std::uint32_t window = 2 * r + 1;
    // A sum over the window (at most 255 × window) divided by it, rounded down, in one multiplication.
    const std::uint64_t reciprocal = ((std::uint64_t(1) << 32) + window - 1) / window;
    for (int l = 0; l < lines; ++l) {
        std::uint32_t* at = px + l * lineStep;
        for (int i = 0; i < len; ++i)
            line[i] = at[i * step];
        std::uint32_t sum[4] = {0, 0, 0, 0};
        const auto add = [&sum](std::uint32_t v) {
            for (int c = 0; c < 4; ++c)
                sum[c] += (v >> (8 * c)) & 0xff;
        };
        const auto remove = [&sum](std::uint32_t v) {
            for (int c = 0; c < 4; ++c)
                sum[c] -= (v >> (8 * c)) & 0xff;
        };
        for (int i = 0; i <= std::min(r, len - 1); ++i)
            add(line[i]);
        for (int i = 0; i < len; ++i) {
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= std::uint32_t((sum[c] * reciprocal) >> 32) << (8 * c);
            at[i * step] = out;
            if (i - r >= 0)
                remove(line[i - r]);
            if (i + r + 1 < len)
                add(line[i + r + 1]);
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
    QImage image(source.width() + 2 * margin, source.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.drawImage(margin, margin, source);
    }
    if (sigma <= 0)
        return image;
    // Three box passes each way approach a Gaussian of this sigma.
    const int box = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<std::uint32_t> px(std::size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), image.width(), px.begin() + y * image.width());
    const int w = image.width(), h = image.height();
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(px.data(), h, w, 1, w, box);
        boxPass(px.data(), w, h, w, 1, box);
    }
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(px.begin() + y * image.width(), image.width(), reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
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
    const QString key = keyOf(path, colour, radius, scale);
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
