#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace nokto {

// Shapes Qt lacks: rounded rectangles whose corners ease into the straight sides (continuous corners),
// capsules, and strokes laid inside a shape's edge.
namespace Shapes {
QPainterPath continuousRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);
QPainterPath circle(const QPointF& centre, double radius);
// Strokes the rounded rectangle's edge inside it: the stroke is inset by half its width.
void strokeInside(QPainter& p, const QRectF& rect, double radius, double width, const QBrush& brush);
// The stretch of a circle's outline from fraction `from` to `to` (0 ... 1), running clockwise on screen from
// the rightmost point, the whole turned clockwise by `turnDegrees`: the trimmed circles of the kit.
QPainterPath trimmedCircle(const QPointF& centre, double radius, double from, double to, double turnDegrees = 0);
// The point at fraction `at` of the same outline, counted as `trimmedCircle` counts it.
QPointF pointOnCircle(const QPointF& centre, double radius, double at, double turnDegrees = 0);
// Where a point lies along the same outline, seen from the centre, as a fraction 0 ... 1 counted so.
double fractionOf(const QPointF& at, const QPointF& centre, double turnDegrees = 0);
void strokeCircleInside(QPainter& p, const QPointF& centre, double radius, double width, const QBrush& brush);
} // namespace Shapes

} // namespace nokto
