#include "ui/ProgressGlow.h"

#include "ui/BlurCache.h"
#include "ui/Shapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// The steps of the ring kept in the layer: a countdown's second moves the end by far less than one.
constexpr int keptSteps = 48;
// The ring's top, where the progress starts.
constexpr double turn = -90;

} // namespace

double ProgressGlow::layerReach() const {
    // Three sigmas of the blur (half its radius) and two pixels past the stroke's outer edge, in whole pixels so
    // the stretches drawn from the centre meet the layer's pixels.
    const double s = m_look.pixelScale;
    return (std::ceil((m_look.radius + m_look.width / 2 + 1.5 * m_look.blur) * s) + 2) / s;
}

ProgressGlow::Stretch ProgressGlow::blurredStretch(double from, double to, bool roundStart, bool roundEnd) const {
    const double s = m_look.pixelScale, r = m_look.radius, half = m_look.width / 2;
    // The stroke's box, on whole pixels from the centre, so stretches added to the layer line up with each other.
    const QPointF start = Shapes::pointOnCircle({0, 0}, r, from, turn), end = Shapes::pointOnCircle({0, 0}, r, to, turn);
    QRectF bounds = QRectF(start, end).normalized();
    for (double quarter = std::ceil(from * 4); quarter <= to * 4; ++quarter)
        bounds |= QRectF(Shapes::pointOnCircle({0, 0}, r, quarter / 4, turn), QSizeF());
    bounds.adjust(-half, -half, half, half);
    const QRect pixels = QRectF(bounds.topLeft() * s, bounds.size() * s).toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage shape(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    // Every pixel whose centre lies on the stroke takes the colour, unsmoothed: the blur softens the edges.
    const QRgb colour = qPremultiply(m_look.colour.rgba());
    const auto within = [half](double x, double y, QPointF at) { return std::hypot(x - at.x(), y - at.y()) <= half; };
    for (int row = 0; row < shape.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(shape.scanLine(row));
        const double y = (pixels.top() + row + 0.5) / s;
        for (int column = 0; column < shape.width(); ++column) {
            const double x = (pixels.left() + column + 0.5) / s;
            const bool onBand = std::abs(std::hypot(x, y) - r) <= half;
            const bool onStroke = onBand && [&] {
                const double t = Shapes::fractionOf({x, y}, {0, 0}, turn);
                return t >= from && t <= to;
            }();
            if (onStroke || (roundStart && within(x, y, start)) || (roundEnd && within(x, y, end)))
                line[column] = colour;
        }
    }
    QImage image = BlurCache::blurred(shape, m_look.blur * s);
    const int margin = (image.width() - shape.width()) / 2;
    image.setDevicePixelRatio(s);
    return {image, QPointF(pixels.topLeft() - QPoint(margin, margin)) / s};
}

void ProgressGlow::keepSteps(int steps) {
    if (steps < m_layerSteps || m_layer.isNull()) {
        const int side = int(std::lround(2 * layerReach() * m_look.pixelScale));
        m_layer = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(m_look.pixelScale);
        m_layer.fill(Qt::transparent);
        m_layerSteps = 0;
    }
    if (steps == m_layerSteps)
        return;
    const Stretch added = blurredStretch(double(m_layerSteps) / keptSteps, double(steps) / keptSteps,
                                         m_layerSteps == 0, false);
    QPainter lp(&m_layer);
    lp.setCompositionMode(QPainter::CompositionMode_Plus);
    const double reach = layerReach();
    lp.drawImage(added.origin + QPointF(reach, reach), added.image);
    m_layerSteps = steps;
}

void ProgressGlow::paint(QPainter& p, QPointF centre, const Look& look, double progress) {
    if (!(look == m_look)) {
        m_look = look;
        m_layer = QImage();
        m_restFrom = m_restTo = -1;
    }
    // The step before the end, never the end itself: the rest always has a length, and its round end lies past
    // the kept steps.
    const int steps = std::max(0, int(std::ceil(progress * keptSteps)) - 1);
    keepSteps(steps);
    const double reach = layerReach();
    if (steps > 0)
        p.drawImage(centre - QPointF(reach, reach), m_layer);
    const double from = double(steps) / keptSteps;
    if (from != m_restFrom || progress != m_restTo) {
        m_rest = blurredStretch(from, progress, steps == 0, true);
        m_restFrom = from;
        m_restTo = progress;
    }
    p.drawImage(centre + m_rest.origin, m_rest.image);
}

} // namespace nokto
