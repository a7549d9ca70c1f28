#include "ui/ProgressArc.h"

#include "ui/BlurCache.h"
#include "ui/Shapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace nokto {

namespace {

// The steps of the ring kept in the layer: a countdown's second moves the end by far less than one.
constexpr int keptSteps = 48;
// The ring's top, where the progress starts.
constexpr double turn = -90;

// How much of a pixel a stretch of the round-ended stroke covers, the pixel given by its centre in points from
// the ring's centre. Each pixel is covered by how far its centre lies inside the stroke's edge, half a pixel
// either way: the edges are smoothed. Along the ring a pixel belongs to the stretch its centre lies in, so
// stretches side by side meet without a seam.
class StretchCoverage {
public:
    StretchCoverage(const ProgressArc::Look& look, double from, double to, bool roundStart, bool roundEnd)
        : m_pixelScale(look.pixelScale), m_radius(look.radius), m_half(look.width / 2), m_from(from), m_to(to),
          m_roundStart(roundStart), m_roundEnd(roundEnd), m_opacity(look.colour.alphaF()),
          m_start(Shapes::pointOnCircle({0, 0}, m_radius, from, turn)),
          m_end(Shapes::pointOnCircle({0, 0}, m_radius, to, turn)),
          m_ringStart(Shapes::pointOnCircle({0, 0}, m_radius, 0, turn)) {
        // Squared distances rule out most pixels: this runs for every pixel of a stretch's box each time the
        // countdown steps on.
        const double edge = 0.5 / m_pixelScale;
        m_nearSquared = std::pow(m_half + edge, 2);
        m_innerSquared = std::pow(std::max(m_radius - m_half - edge, 0.0), 2);
        m_outerSquared = std::pow(m_radius + m_half + edge, 2);
    }

    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }

    double at(double x, double y) const {
        std::optional<double> along;
        const auto t = [&] { return along ? *along : along.emplace(Shapes::fractionOf({x, y}, {0, 0}, turn)); };
        const double squared = x * x + y * y;
        double covered = 0;
        if (squared >= m_innerSquared && squared <= m_outerSquared && t() >= m_from && t() <= m_to)
            covered = inside(m_half - std::abs(std::sqrt(squared) - m_radius));
        if (m_roundStart)
            covered = std::max(covered, cap(x, y, m_start));
        // The round end leaves what lies before the stretch to the steps kept before it.
        if (m_roundEnd)
            if (const double atEnd = cap(x, y, m_end); atEnd > covered && (m_roundStart || t() >= m_from))
                covered = atEnd;
        return m_roundStart || covered == 0 ? covered : overRingStart(covered, x, y);
    }

private:
    double inside(double distance) const { return std::clamp(distance * m_pixelScale + 0.5, 0.0, 1.0); }

    double cap(double x, double y, QPointF centre) const {
        const double squared = std::pow(x - centre.x(), 2) + std::pow(y - centre.y(), 2);
        return squared <= m_nearSquared ? inside(m_half - std::sqrt(squared)) : 0;
    }

    // The kept steps hold the ring's round start: a stretch after them that reaches round to it (the ring
    // nearly full) is laid over it, so it adds there only what the start lacks.
    double overRingStart(double covered, double x, double y) const {
        const double kept = cap(x, y, m_ringStart);
        return kept > 0 ? std::max(covered - kept, 0.0) / (1 - m_opacity * kept) : covered;
    }

    double m_pixelScale, m_radius, m_half, m_from, m_to;
    bool m_roundStart, m_roundEnd;
    double m_opacity;
    QPointF m_start, m_end, m_ringStart;
    double m_nearSquared = 0, m_innerSquared = 0, m_outerSquared = 0;
};

} // namespace

double ProgressArc::layerReach() const {
    // Three sigmas of the blur (half its radius) and two pixels past the stroke's outer edge, in whole pixels so
    // the stretches drawn from the centre meet the layer's pixels.
    const double s = m_look.pixelScale;
    return (std::ceil((m_look.radius + m_look.width / 2 + 1.5 * m_look.blur) * s) + 2) / s;
}

QRect ProgressArc::stretchPixels(QPointF start, QPointF end, double from, double to) const {
    // The stroke's box, on whole pixels from the centre, so stretches added to the layer line up with each other.
    const double s = m_look.pixelScale, half = m_look.width / 2;
    QRectF bounds = QRectF(start, end).normalized();
    for (double quarter = std::ceil(from * 4); quarter <= to * 4; ++quarter)
        bounds |= QRectF(Shapes::pointOnCircle({0, 0}, m_look.radius, quarter / 4, turn), QSizeF());
    bounds.adjust(-half, -half, half, half);
    return QRectF(bounds.topLeft() * s, bounds.size() * s).toAlignedRect().adjusted(-1, -1, 1, 1);
}

ProgressArc::Stretch ProgressArc::drawnStretch(double from, double to, bool roundStart, bool roundEnd) const {
    const double s = m_look.pixelScale;
    const StretchCoverage coverage(m_look, from, to, roundStart, roundEnd);
    const QRect pixels = stretchPixels(coverage.start(), coverage.end(), from, to);
    QImage shape(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    const QRgb colour = qPremultiply(m_look.colour.rgba());
    for (int row = 0; row < shape.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(shape.scanLine(row));
        const double y = (pixels.top() + row + 0.5) / s;
        for (int column = 0; column < shape.width(); ++column)
            if (const double covered = coverage.at((pixels.left() + column + 0.5) / s, y); covered > 0)
                line[column] = qRgba(qRound(qRed(colour) * covered), qRound(qGreen(colour) * covered),
                                     qRound(qBlue(colour) * covered), qRound(qAlpha(colour) * covered));
    }
    if (m_look.blur <= 0) {
        shape.setDevicePixelRatio(s);
        return {shape, QPointF(pixels.topLeft()) / s};
    }
    QImage image = BlurCache::blurred(shape, m_look.blur * s);
    const int margin = (image.width() - shape.width()) / 2;
    image.setDevicePixelRatio(s);
    return {image, QPointF(pixels.topLeft() - QPoint(margin, margin)) / s};
}

void ProgressArc::keepSteps(int steps) {
    if (steps < m_layerSteps || m_layer.isNull()) {
        const int side = int(std::lround(2 * layerReach() * m_look.pixelScale));
        m_layer = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(m_look.pixelScale);
        m_layer.fill(Qt::transparent);
        m_layerSteps = 0;
    }
    if (steps == m_layerSteps)
        return;
    const Stretch added = drawnStretch(double(m_layerSteps) / keptSteps, double(steps) / keptSteps,
                                         m_layerSteps == 0, false);
    QPainter lp(&m_layer);
    lp.setCompositionMode(QPainter::CompositionMode_Plus);
    const double reach = layerReach();
    lp.drawImage(added.origin + QPointF(reach, reach), added.image);
    m_layerSteps = steps;
}

void ProgressArc::paint(QPainter& p, QPointF centre, const Look& look, double progress) {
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
        m_rest = drawnStretch(from, progress, steps == 0, true);
        m_restFrom = from;
        m_restTo = progress;
    }
    p.drawImage(centre + m_rest.origin, m_rest.image);
}

} // namespace nokto
