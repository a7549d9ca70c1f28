#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace nokto {

// Our own drawings of the symbol names the views use ("xmark", "chevron.right", "checkmark", stroked; "pause.fill"
// and "moon.stars.fill", filled), drawn to fit
// a glyph of `pointSize` centred in `box`; `weight` thickens the stroke (1 regular, 1.4 semibold, 1.6 bold).
namespace Symbols {
bool draw(QPainter& p, const QString& name, const QRectF& box, double pointSize, const QColor& colour, double weight = 1);
} // namespace Symbols

} // namespace nokto
