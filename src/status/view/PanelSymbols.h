#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace nokto {

// The quick panel's symbols, drawn from simple shapes to fit a glyph of `pointSize` centred in `box`:
// the modes' ("moon.stars", "rectangle.inset.filled", "cursorarrow.rays", "slider.horizontal.3"), the primary
// button's ("sun.max.fill", "moon.fill", "display.2", "play.fill", "return"), the rows' ("macwindow.on.rectangle",
// "bolt.fill", "bolt.slash", "sparkles", "cpu", "chevron.right") and the cards' ("arrow.down.circle.fill",
// "sparkles.tv", "exclamationmark.circle"). `weight` thickens strokes (1 regular, 1.4 semibold).
namespace PanelSymbols {
void draw(QPainter& p, const QString& name, const QRectF& box, double pointSize, const QColor& colour,
          double weight = 1);
} // namespace PanelSymbols

} // namespace nokto
