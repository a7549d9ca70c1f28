/*
 * Draws the panel's icons by name as vector shapes in a single colour. Each shape is laid out
 * around the centre of the box in fractions of the point size, so it scales with that size and not
 * with the box. Names without a branch here go on to the shared symbol set. Painter state is saved
 * before the first change and restored after the last.
 */
#include "status/view/PanelSymbols.h"

#include "ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace nokto::PanelSymbols {

namespace {

// A four-pointed spark centred at `c` with arms of length `r`.
QPainterPath spark(QPointF c, double r) {
    QPainterPath path;
    // Control points at 0.28 r lie nearer the centre than 0.5 r, the middle of a straight side, so
    // the sides curve inward and leave four thin points.
    const double w = r * 0.28;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + w, c.y() - w, c.x() + r, c.y());
    path.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + r);
    path.quadTo(c.x() - w, c.y() + w, c.x() - r, c.y());
    path.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - r);
    return path;
}

// Cuts a smaller disc, shifted right and up, out of the full one; y grows downward, so the thick
// part is left at the lower left.
QPainterPath crescent(QPointF c, double r) {
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    QPainterPath bite;
    bite.addEllipse(QPointF(c.x() + r * 0.55, c.y() - r * 0.45), r * 0.85, r * 0.85);
    return disc.subtracted(bite);
}

// The last three corners mirror the first three through the centre, so the bolt looks the same
// after a half turn; it is s high.
QPainterPath bolt(QPointF c, double s) {
    QPainterPath path;
    path.moveTo(c.x() + 0.10 * s, c.y() - 0.50 * s);
    path.lineTo(c.x() - 0.30 * s, c.y() + 0.08 * s);
    path.lineTo(c.x() - 0.02 * s, c.y() + 0.08 * s);
    path.lineTo(c.x() - 0.10 * s, c.y() + 0.50 * s);
    path.lineTo(c.x() + 0.30 * s, c.y() - 0.08 * s);
    path.lineTo(c.x() + 0.02 * s, c.y() - 0.08 * s);
    path.closeSubpath();
    return path;
}

} // namespace

void draw(QPainter& p, const QString& name, const QRectF& box, double pointSize, const QColor& colour,
          double weight) {
    const QPointF c = box.center();
    const double s = pointSize;
    // Stroke width follows size and weight but never drops below 1: size 20 at weight 1 gives 1.8,
    // while size 10 would give 0.9 and is raised to 1.
    const double line = std::max(1.0, s * 0.09 * weight);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A square of side s on the box's centre; shapes that are easier to place from an edge use it
    // instead of c.
    const QRectF unit(c.x() - s / 2, c.y() - s / 2, s, s);

    if (name == QLatin1String("moon.stars") || name == QLatin1String("moon.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Shifted slightly left and down; the spark of the starred variant then sits in the hollow
        // at the upper right.
        p.drawPath(crescent(QPointF(c.x() - s * 0.06, c.y() + s * 0.04), s * 0.42));
        if (name == QLatin1String("moon.stars"))
            p.drawPath(spark(QPointF(c.x() + s * 0.36, c.y() - s * 0.34), s * 0.16));
    } else if (name == QLatin1String("sun.max.fill")) {
        p.setBrush(colour);
        p.drawEllipse(c, s * 0.22, s * 0.22);
        // Eight rays, 45 degrees apart. At size 20 the disc has radius 4.4 and the rays run from
        // 6.8 to 9.6, which leaves a gap between them.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(c.x() + std::cos(a) * s * 0.34, c.y() + std::sin(a) * s * 0.34),
                       QPointF(c.x() + std::cos(a) * s * 0.48, c.y() + std::sin(a) * s * 0.48));
        }
    } else if (name == QLatin1String("rectangle.inset.filled")) {
        p.drawRoundedRect(unit.adjusted(0, s * 0.12, 0, -s * 0.12), s * 0.1, s * 0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Fills a pane inside the outline's right half: at size 100 it spans 50 to 86 across and
        // 26 to 74 down.
        p.drawRect(unit.adjusted(s * 0.5, s * 0.26, -s * 0.14, -s * 0.26));
    } else if (name == QLatin1String("cursorarrow.rays")) {
        QPainterPath arrow;
        arrow.moveTo(c.x() - s * 0.1, c.y() - s * 0.1);
        arrow.lineTo(c.x() + s * 0.38, c.y() + s * 0.08);
        arrow.lineTo(c.x() + s * 0.12, c.y() + s * 0.14);
        arrow.lineTo(c.x() + s * 0.04, c.y() + s * 0.42);
        arrow.closeSubpath();
        p.setBrush(colour);
        p.drawPath(arrow);
        // Angles in radians around the arrow's tip. With y downward, the negative ones point up
        // and 3.0 points left, which keeps the rays clear of the arrow's body at the lower right.
        for (double a : {-2.4, -1.6, -0.8, 3.0})
            p.drawLine(QPointF(c.x() - s * 0.1 + std::cos(a) * s * 0.2, c.y() - s * 0.1 + std::sin(a) * s * 0.2),
                       QPointF(c.x() - s * 0.1 + std::cos(a) * s * 0.36, c.y() - s * 0.1 + std::sin(a) * s * 0.36));
    } else if (name == QLatin1String("slider.horizontal.3")) {
        // Knob positions as fractions of the track's width, from the top row down.
        const double knobs[] = {0.3, 0.65, 0.45};
        for (int i = 0; i < 3; ++i) {
            const double y = c.y() + (i - 1) * s * 0.3;
            p.drawLine(QPointF(unit.left(), y), QPointF(unit.right(), y));
            p.setBrush(colour);
            p.drawEllipse(QPointF(unit.left() + knobs[i] * s, y), s * 0.09, s * 0.09);
            p.setBrush(Qt::NoBrush);
        }
    } else if (name == QLatin1String("display.2")) {
        // Both frames are unfilled, so their outlines cross where they overlap.
        p.drawRoundedRect(QRectF(unit.left(), unit.top() + s * 0.1, s * 0.62, s * 0.46), s * 0.06, s * 0.06);
        p.drawRoundedRect(QRectF(unit.left() + s * 0.38, unit.top() + s * 0.34, s * 0.62, s * 0.46), s * 0.06, s * 0.06);
    } else if (name == QLatin1String("play.fill")) {
        QPainterPath triangle;
        triangle.moveTo(c.x() - s * 0.28, c.y() - s * 0.4);
        triangle.lineTo(c.x() + s * 0.4, c.y());
        triangle.lineTo(c.x() - s * 0.28, c.y() + s * 0.4);
        triangle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(triangle);
    } else if (name == QLatin1String("return")) {
        // This open path relies on the empty brush set above, since a filled path would be closed
        // and painted as a triangle.
        QPainterPath path;
        path.moveTo(c.x() + s * 0.38, c.y() - s * 0.36);
        path.lineTo(c.x() + s * 0.38, c.y() + s * 0.08);
        path.lineTo(c.x() - s * 0.36, c.y() + s * 0.08);
        p.drawPath(path);
        p.drawLine(QPointF(c.x() - s * 0.36, c.y() + s * 0.08), QPointF(c.x() - s * 0.14, c.y() - s * 0.14));
        p.drawLine(QPointF(c.x() - s * 0.36, c.y() + s * 0.08), QPointF(c.x() - s * 0.14, c.y() + s * 0.30));
    } else if (name == QLatin1String("macwindow.on.rectangle")) {
        p.drawRoundedRect(QRectF(unit.left() + s * 0.22, unit.top() + s * 0.08, s * 0.78, s * 0.6), s * 0.08, s * 0.08);
        p.drawRoundedRect(QRectF(unit.left(), unit.top() + s * 0.32, s * 0.78, s * 0.6), s * 0.08, s * 0.08);
    } else if (name == QLatin1String("bolt.fill") || name == QLatin1String("bolt.slash")) {
        // The slashed variant keeps only the outline, as a slash of the same colour would be lost
        // on a filled bolt.
        p.setBrush(name == QLatin1String("bolt.fill") ? QBrush(colour) : QBrush(Qt::NoBrush));
        p.drawPath(bolt(c, s));
        if (name == QLatin1String("bolt.slash"))
            p.drawLine(QPointF(c.x() - s * 0.42, c.y() - s * 0.42), QPointF(c.x() + s * 0.42, c.y() + s * 0.42));
    } else if (name == QLatin1String("sparkles") || name == QLatin1String("sparkles.tv")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(spark(QPointF(c.x() - s * 0.08, c.y() + s * 0.06), s * 0.38));
        p.drawPath(spark(QPointF(c.x() + s * 0.3, c.y() - s * 0.3), s * 0.18));
    } else if (name == QLatin1String("cpu")) {
        p.drawRoundedRect(unit.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2), s * 0.06, s * 0.06);
        for (int i = -1; i <= 1; ++i) {
            // Offsets of -0.16 s, 0 and 0.16 s place three pins on each side, each ending at the
            // edge of the body.
            const double o = i * s * 0.16;
            p.drawLine(QPointF(c.x() + o, unit.top() + s * 0.04), QPointF(c.x() + o, unit.top() + s * 0.2));
            p.drawLine(QPointF(c.x() + o, unit.bottom() - s * 0.2), QPointF(c.x() + o, unit.bottom() - s * 0.04));
            p.drawLine(QPointF(unit.left() + s * 0.04, c.y() + o), QPointF(unit.left() + s * 0.2, c.y() + o));
            p.drawLine(QPointF(unit.right() - s * 0.2, c.y() + o), QPointF(unit.right() - s * 0.04, c.y() + o));
        }
    } else if (name == QLatin1String("arrow.down.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        QPainterPath disc;
        disc.addEllipse(c, s * 0.48, s * 0.48);
        QPainterPath arrow;
        // The shaft ends at 0.08 s below the centre and the head begins at 0.02 s, so they overlap
        // and unite without a seam.
        arrow.addRect(QRectF(c.x() - s * 0.05, c.y() - s * 0.28, s * 0.1, s * 0.36));
        QPainterPath head;
        head.moveTo(c.x() - s * 0.22, c.y() + s * 0.02);
        head.lineTo(c.x() + s * 0.22, c.y() + s * 0.02);
        head.lineTo(c.x(), c.y() + s * 0.28);
        head.closeSubpath();
        // The arrow is cut out of the disc, not painted over it, so whatever lies behind the icon
        // shows through.
        p.drawPath(disc.subtracted(arrow.united(head)));
    } else if (name == QLatin1String("exclamationmark.circle")) {
        p.drawEllipse(c, s * 0.44, s * 0.44);
        p.drawLine(QPointF(c.x(), c.y() - s * 0.24), QPointF(c.x(), c.y() + s * 0.06));
        p.setBrush(colour);
        // The pen is still on and adds half a stroke to the dot: with a line of 1.8, radius 1.26
        // grows to 2.16.
        p.drawEllipse(QPointF(c.x(), c.y() + s * 0.22), line * 0.7, line * 0.7);
    } else {
        // Gets the caller's box, size and weight unchanged, with the pen and smoothing set above
        // already on the painter.
        Symbols::draw(p, name, box, pointSize, colour, weight);
    }
    p.restore();
}

} // namespace nokto::PanelSymbols
