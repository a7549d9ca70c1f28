#include "ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace nokto::Symbols {

bool draw(QPainter& p, const QString& name, const QRectF& box, double size, const QColor& colour, double weight) {
    const QPointF c = box.center();
    const double h = size * 0.5;
    QPainterPath path;
    if (name == QLatin1String("xmark")) {
        path.moveTo(c + QPointF(-h * 0.8, -h * 0.8));
        path.lineTo(c + QPointF(h * 0.8, h * 0.8));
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
    p.strokePath(path, QPen(colour, size * 0.12 * weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
    return true;
}

} // namespace nokto::Symbols
