/*
 * Draws small named symbols as vector paths around the centre of a box. Filled shapes are tried
 * first, then stroked ones, and an unknown name draws nothing and returns false. Coordinates are
 * multiples of half the requested size, with y growing downwards, so the box sets only the
 * position and never the scale.
 */
#include "ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace nokto::Symbols {

namespace {

// The filled symbols: two rounded bars, and a crescent with two small stars.
bool fill(QPainter& p, const QString& name, const QPointF& c, double h, const QColor& colour) {
    QPainterPath path;
    if (name == QLatin1String("pause.fill")) {
        // At size 20, h is 10: each bar is 4.4 wide and 15.6 high, with a gap of 3.6 between them.
        path.addRoundedRect(QRectF(c.x() - h * 0.62, c.y() - h * 0.78, h * 0.44, h * 1.56), h * 0.1, h * 0.1);
        path.addRoundedRect(QRectF(c.x() + h * 0.18, c.y() - h * 0.78, h * 0.44, h * 1.56), h * 0.1, h * 0.1);
    } else if (name == QLatin1String("moon.stars.fill")) {
        QPainterPath moon;
        moon.addEllipse(c + QPointF(-h * 0.2, h * 0.15), h * 0.72, h * 0.72);
        QPainterPath bite;
        bite.addEllipse(c + QPointF(h * 0.22, -h * 0.2), h * 0.62, h * 0.62);
        // Cutting out a circle shifted up and to the right leaves the crescent. The stars are
        // added afterwards because the upper one overlaps that circle and would be cut as well.
        path = moon.subtracted(bite);
        path.addEllipse(c + QPointF(h * 0.62, -h * 0.62), h * 0.16, h * 0.16);
        path.addEllipse(c + QPointF(h * 0.78, h * 0.05), h * 0.1, h * 0.1);
    } else {
        return false;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, colour);
    p.restore();
    return true;
}

} // namespace

bool draw(QPainter& p, const QString& name, const QRectF& box, double size, const QColor& colour, double weight) {
    const QPointF c = box.center();
    if (fill(p, name, c, size * 0.5, colour))
        return true;
    const double h = size * 0.5;
    QPainterPath path;
    if (name == QLatin1String("xmark")) {
        path.moveTo(c + QPointF(-h * 0.8, -h * 0.8));
        path.lineTo(c + QPointF(h * 0.8, h * 0.8));
        // A second moveTo starts a separate line, so the two diagonals are not joined along the
        // side.
        path.moveTo(c + QPointF(h * 0.8, -h * 0.8));
        path.lineTo(c + QPointF(-h * 0.8, h * 0.8));
    } else if (name == QLatin1String("chevron.right")) {
        path.moveTo(c + QPointF(-h * 0.35, -h * 0.8));
        path.lineTo(c + QPointF(h * 0.4, 0));
        path.lineTo(c + QPointF(-h * 0.35, h * 0.8));
    } else if (name == QLatin1String("checkmark")) {
        path.moveTo(c + QPointF(-h * 0.8, 0));
        path.lineTo(c + QPointF(-h * 0.2, h * 0.6));
        path.lineTo(c + QPointF(h * 0.85, -h * 0.7));
    } else {
        return false;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The pen scales with the symbol: size 16 gives 1.92 at weight 1 and about 2.69 at weight 1.4.
    p.strokePath(path, QPen(colour, size * 0.12 * weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
    return true;
}

} // namespace nokto::Symbols
