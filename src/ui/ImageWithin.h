#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

namespace nokto {

// Draws `image` with its top-left at `at` (in the painter's coordinates, its size set by its device pixel
// ratio), but only the part the painting reaches: a view redrawn in a small area (a step of the countdown's
// ring) copies a few rows of a large picture, not all of it. The toolkit spreads a large copy over its
// picture threads, and each copy wakes them all.
void drawImageWithin(QPainter& p, QPointF at, const QImage& image);

} // namespace nokto
