/*
 * Fills one capsule path with the fallback colour; the unnamed parameters have no effect on it.
 */
#include "ui/LiquidGlass.h"

#include "ui/Shapes.h"
#include "ui/ViewEnvironment.h"

#include <QPainter>

namespace nokto {

void paintLiquidGlass(QPainter& p, const QRectF& rect, std::optional<QColor>, const QColor& fallback, bool, const EnvironmentValues&) {
    p.fillPath(Shapes::capsule(rect), fallback);
}

} // namespace nokto
