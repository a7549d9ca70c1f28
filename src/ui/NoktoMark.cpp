/*
 * Paints the mark from back to front, every measure derived from the one size. The order matters:
 * the black disc covers the inner part of the halo, and the arc with its glow lies over the ring.
 */
#include "ui/NoktoMark.h"

#include "ui/BlurCache.h"
#include "ui/NightPalette.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

namespace nokto {

// The floors keep small marks legible: the stroke stops shrinking below a size of about 13.3, the
// spark below about 17.8.
double NoktoMark::strokeWidth(double size) { return std::max(0.165 * size, 2.2); }
double NoktoMark::sparkWidth(double size) { return std::max(0.09 * size, 1.6); }

NoktoMark::NoktoMark(double size, QWidget* parent) : KitView(parent), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NoktoMark::paint(QPainter& p, const QSizeF& area) {
    using namespace NightPalette;
    const bool plain = environment().plain;
    const double d = strokeWidth(m_size);
    // This is the diameter of the stroke's middle line. At size 100 the stroke is 16.5 and the
    // ring 83.5, so the outer edge comes to exactly 100.
    const double c = ringDiameter(m_size);
    const QPointF centre(area.width() / 2, area.height() / 2);
    const QRectF ring(centre - QPointF(c / 2, c / 2), QSizeF(c, c));
    QPainterPath circle;
    circle.addEllipse(ring);

    if (!plain) {
        QPainterPathStroker halo;
        halo.setWidth(1.15 * d);
        BlurCache::shared().drawShadow(p, halo.createStroke(circle), withOpacity(accent(), 0.42), 0.12 * m_size, {},
                                       scale());
    }
    p.fillPath(circle, Qt::black);
    p.strokePath(circle, QPen(plain ? QColor(Qt::white) : accent(), d, Qt::SolidLine, Qt::FlatCap));

    // The arc runs clockwise on screen from 223.2° to 345.6° past the rightmost point; Qt counts angles
    // anticlockwise, so it starts at -223.2° and spans -122.4°.
    QPainterPath arc;
    // Without this move the arc would be joined by a line to the path's start at (0, 0).
    arc.arcMoveTo(ring, -223.2);
    arc.arcTo(ring, -223.2, -122.4);
    QPainterPathStroker arcStroke;
    arcStroke.setWidth(d);
    arcStroke.setCapStyle(Qt::RoundCap);
    const QPainterPath arcShape = arcStroke.createStroke(arc);
    if (!plain)
        BlurCache::shared().drawShadow(p, arcShape, withOpacity(accentPale(), 0.75), 0.08 * m_size, {}, scale());
    p.fillPath(arcShape, plain ? QColor(Qt::white) : paper());

    const double spark = sparkWidth(m_size);
    // Screen y grows downwards, so the minus lifts the spark. It lies 0.48 of the ring's diameter
    // from the centre, within the ring's stroke.
    const QPointF at = centre + QPointF(0.34 * c, -0.34 * c);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(at, spark / 2, spark / 2);
}

} // namespace nokto
