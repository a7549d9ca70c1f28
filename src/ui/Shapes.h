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
void strokeCircleInside(QPainter& p, const QPointF& centre, double radius, double width, const QBrush& brush);
} // namespace Shapes

} // namespace nokto
