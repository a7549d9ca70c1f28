#include "ui/Shapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nokto::Shapes {

namespace {

// A corner starts this many radii before the corner point, so the curvature grows smoothly from the side.
constexpr double cornerReach = 1.2;
// Where the control points sit, as a share of the reach, measured from the corner point. A quarter circle has
// 0.4477; a continuous corner pulls them tighter.
constexpr double circleShare = 0.4477;
constexpr double continuousShare = 0.30;

} // namespace

QPainterPath continuousRect(const QRectF& r, double radius) {
    QPainterPath path;
    if (r.isEmpty())
        return path;
    const double limit = std::min(r.width(), r.height()) / 2;
    const double wanted = std::max(radius, 0.0) * cornerReach;
    const double reach = std::min(wanted, limit);
    // A corner squeezed by a short side blends back towards a circle, so capsules stay round.
    const double squeeze = wanted > 0 ? reach / wanted : 1;
    const double share = squeeze >= 1 ? continuousShare
                                       : circleShare + (continuousShare - circleShare) * std::max(0.0, (squeeze - 0.833) / 0.167);
    const double c = reach * share;
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - c, t, rt, t + c, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - c, rt - c, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + c, b, l, b - c, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + c, l + c, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& r) { return continuousRect(r, std::min(r.width(), r.height()) / 2); }

QPainterPath circle(const QPointF& centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

void strokeInside(QPainter& p, const QRectF& rect, double radius, double width, const QBrush& brush) {
    const double h = width / 2;
    const QPainterPath path = continuousRect(rect.adjusted(h, h, -h, -h), std::max(radius - h, 0.0));
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(path, pen);
}

QPainterPath trimmedCircle(const QPointF& centre, double radius, double from, double to, double turnDegrees) {
    QPainterPath path;
    if (to <= from || radius <= 0)
        return path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt counts angles counter-clockwise on screen: clockwise fractions are negative angles.
    const double start = -(from * 360 + turnDegrees);
    path.arcMoveTo(box, start);
    path.arcTo(box, start, -(to - from) * 360);
    return path;
}

QPointF pointOnCircle(const QPointF& centre, double radius, double at, double turnDegrees) {
    const double angle = (at * 360 + turnDegrees) * M_PI / 180;
    return centre + radius * QPointF(std::cos(angle), std::sin(angle));
}

double fractionOf(const QPointF& at, const QPointF& centre, double turnDegrees) {
    const double f = std::atan2(at.y() - centre.y(), at.x() - centre.x()) / (2 * M_PI) - turnDegrees / 360;
    return f - std::floor(f);
}

void strokeCircleInside(QPainter& p, const QPointF& centre, double radius, double width, const QBrush& brush) {
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.strokePath(circle(centre, std::max(radius - width / 2, 0.0)), pen);
}

} // namespace nokto::Shapes
