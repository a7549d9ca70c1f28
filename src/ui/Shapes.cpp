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

QPainterPath curvesReaching(const QPainterPath& stretch, const QPointF& centre, double from, double to,
                            double turnDegrees) {
    QPainterPath reaching;
    if (stretch.elementCount() == 0)
        return reaching;
    QPointF start = stretch.elementAt(0);
    double at = fractionOf(start, centre, turnDegrees);
    at -= at > 0.999 ? 1 : 0; // the top, seen from its left
    bool joined = false;
    // Each curve (or line) runs on clockwise from where the last ended.
    for (int i = 1; i < stretch.elementCount();) {
        const QPainterPath::Element& element = stretch.elementAt(i);
        const bool curve = element.isCurveTo() && i + 2 < stretch.elementCount();
        if (!curve && !element.isLineTo())
            return stretch; // not a stretch of the outline
        const QPointF end = stretch.elementAt(curve ? i + 2 : i);
        double step = fractionOf(end, centre, turnDegrees) - at;
        step -= std::floor(step);
        const bool reaches = at <= to && at + step >= from;
        if (reaches && !joined)
            reaching.moveTo(start);
        if (reaches && curve)
            reaching.cubicTo(stretch.elementAt(i), stretch.elementAt(i + 1), end);
        else if (reaches)
            reaching.lineTo(end);
        joined = reaches;
        start = end;
        at += step;
        i += curve ? 3 : 1;
    }
    return reaching;
}

std::optional<std::pair<double, double>> stretchNear(const std::vector<QRectF>& boxes, const QPointF& centre,
                                                     double radius, double reach, double turnDegrees) {
    // Every box grown by the reach: a point of the outline in it is near the box. Each covers an interval of
    // fractions, seen from the centre: from `low` upwards, taken within 0 ... 1.
    std::optional<std::pair<double, double>> near;
    for (const QRectF& box : boxes) {
        const QRectF grown = box.adjusted(-reach, -reach, reach, reach);
        const double dx = std::max({grown.left() - centre.x(), 0.0, centre.x() - grown.right()});
        const double dy = std::max({grown.top() - centre.y(), 0.0, centre.y() - grown.bottom()});
        const double farX = std::max(std::abs(grown.left() - centre.x()), std::abs(grown.right() - centre.x()));
        const double farY = std::max(std::abs(grown.top() - centre.y()), std::abs(grown.bottom() - centre.y()));
        if (std::hypot(dx, dy) > radius || std::hypot(farX, farY) < radius)
            continue; // the outline passes by it, or round it
        if (grown.contains(centre))
            return std::pair(0.0, 1.0);
        const double middle = fractionOf(grown.center(), centre, turnDegrees);
        double low = 1, high = -1;
        for (QPointF corner : {grown.topLeft(), grown.topRight(), grown.bottomLeft(), grown.bottomRight()}) {
            double d = fractionOf(corner, centre, turnDegrees) - middle;
            d -= std::round(d);
            low = std::min(low, d);
            high = std::max(high, d);
        }
        const double shift = std::floor(middle + low);
        low += middle - shift;
        high += middle - shift;
        if (high > 1)
            return std::pair(0.0, 1.0); // across the start: both ends of the outline
        near = near ? std::pair(std::min(near->first, low), std::max(near->second, high)) : std::pair(low, high);
    }
    return near;
}

void strokeCircleInside(QPainter& p, const QPointF& centre, double radius, double width, const QBrush& brush) {
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.strokePath(circle(centre, std::max(radius - width / 2, 0.0)), pen);
}

} // namespace nokto::Shapes
