#pragma once

#include "ui/AnimatedValue.h"
#include "ui/ViewEnvironment.h"

#include <QPointF>
#include <QSizeF>

class QPainter;

namespace nokto {

// Where the pointer rests on a surface: whether it is over it, and its last position in the surface's own
// points (origin top-left).
struct HoverSpot {
    bool on = false;
    QPointF at;
};

// The soft light that follows the pointer across a card or button, the thin edge that lights up with it and
// the small lift of the lit surface. A view owns one and keeps it while it lives.
class SoftHover {
public:
    SoftHover(double radius, double lift, double light) : m_radius(radius), m_lift(lift), m_light(light) {}

    // Feeds the pointer; returns whether the view must redraw.
    bool pointer(bool inside, QPointF at, const EnvironmentValues& env, Seconds now);
    bool isLit(const EnvironmentValues& env) const { return !quiet(env) && m_spot.on; }
    const HoverSpot& spot() const { return m_spot; }

    // Scales the painter about the surface's centre by the lift while lit.
    void applyLift(QPainter& p, const QSizeF& size, const EnvironmentValues& env, Seconds now) const;
    // The light and the edge over the surface.
    void paintLight(QPainter& p, const QSizeF& size, const EnvironmentValues& env, Seconds now) const;
    bool isAnimating(Seconds now) const { return m_lit.isAnimating(now); }

    void setLight(double light) { m_light = light; }

private:
    static bool quiet(const EnvironmentValues& env) { return env.calm || env.plain; }
    double litLevel(const EnvironmentValues& env, Seconds now) const { return quiet(env) ? 0 : m_lit.value(now); }

    double m_radius;
    double m_lift;
    double m_light;
    HoverSpot m_spot;
    AnimatedValue m_lit;
};

// The ease-out of 0.18 s with which a surface lights and lifts.
const TimingCurve& hoverEase();

} // namespace nokto
