/*
 * Tracks the pointer over a surface and turns it into a light, an edge and a lift. The pointer
 * handler stores the position and starts an ease of the lit level towards 1 or 0; both drawing
 * methods read that level at the time they are given, so they agree within a frame. A calm or
 * plain environment forces the level to 0.
 */
#include "ui/SoftHover.h"

#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace nokto {

const TimingCurve& hoverEase() {
    static const TimingCurve value = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return TimingCurve{curve, 0.18};
    }();
    return value;
}

bool SoftHover::pointer(bool inside, QPointF at, const EnvironmentValues& env, Seconds now) {
    // Switching off here skips the ease, and asks for one last redraw only if the spot was on.
    if (quiet(env)) {
        if (!m_spot.on)
            return false;
        m_spot.on = false;
        m_lit.jump(0);
        return true;
    }
    if (inside) {
        m_spot.at = at;
        // Only entering starts the ease; later moves just shift the light, so the fade is not
        // restarted.
        if (!m_spot.on) {
            m_spot.on = true;
            m_lit.set(1, hoverEase(), now, env.reduceMotion);
        }
        return true;
    }
    if (!m_spot.on)
        return false;
    // The position is kept, so the light fades out where the pointer was last seen.
    m_spot.on = false;
    m_lit.set(0, hoverEase(), now, env.reduceMotion);
    return true;
}

void SoftHover::applyLift(QPainter& p, const QSizeF& size, const EnvironmentValues& env, Seconds now) const {
    // A lift of 1.02 at level 0.5 scales by 1.01. The painter stays scaled for whatever is drawn
    // next.
    const double s = 1 + (m_lift - 1) * litLevel(env, now);
    if (s == 1)
        return;
    const QPointF c(size.width() / 2, size.height() / 2);
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
}

void SoftHover::paintLight(QPainter& p, const QSizeF& size, const EnvironmentValues& env, Seconds now) const {
    const double level = litLevel(env, now);
    if (quiet(env) || level <= 0)
        return;
    const QRectF r(QPointF(0, 0), size);
    const double w = size.width(), h = size.height();
    // The centre as a unit point of the surface; a surface 0 points wide or high divides by 1.
    const QPointF unit(m_spot.at.x() / std::max(w, 1.0), m_spot.at.y() / std::max(h, 1.0));
    // The light reaches 0.7 of the longer side: 140 points on a 200 by 100 surface.
    QRadialGradient light(QPointF(unit.x() * w, unit.y() * h), 0.7 * std::max(w, h));
    light.setColorAt(0, NightPalette::white(m_light * level));
    light.setColorAt(1, NightPalette::white(0));
    p.fillPath(Shapes::continuousRect(r, m_radius), light);
    Shapes::strokeInside(p, r, m_radius, 1, NightPalette::white(0.13 * level));
}

} // namespace nokto
