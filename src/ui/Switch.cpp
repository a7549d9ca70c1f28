/*
 * Draws and operates an on/off switch whose state lives in the caller's binding. Clicks, keys and
 * the accessible press all go through the toggle, which writes the binding and then refreshes.
 * Each refresh and each paint aims two animated values, knob position and hover light, at the
 * current state. Painting blends the off and on looks by the knob's position and asks for another
 * frame while either value still moves.
 */
#include "ui/Switch.h"
#include "ui/Localizable.h"

#include "ui/BlurCache.h"
#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace nokto {

namespace {

using namespace NightPalette;

// Blends per channel, alpha included. The weight must lie within 0 to 1, or the channels may leave
// the range that fromRgbF accepts.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

// One column of the switch's colour table.
struct SwitchLook {
    // The braced lists in lookOf and blend fill these fields by position, so a new or moved field
    // must change in all of them. Swapping two of the same type would still compile.
    QColor track, rim;
    double rimWidth;
    QColor knobTop, knobBottom, knobRim;
    double dot; // opacity of the knob's dot
    QColor shadow;
    double shadowRadius, shadowY;
    QColor glow;
};

// The light raises opacities only in the normal looks: the rim goes from 0.11 to 0.18 when off and
// from 0.36 to 0.55 when on. The plain looks ignore it.
SwitchLook lookOf(bool on, bool plain, double lit) {
    if (plain) {
        const QColor knob = on ? paper() : white(0.45);
        return {Qt::black, white(on ? 1 : 0.7), 1.5, knob, knob, white(0.7), on ? 1.0 : 0.0,
                QColor(0, 0, 0, 115), on ? 5.0 : 1.5, on ? 0.0 : 0.5, Qt::transparent};
    }
    if (!on)
        return {QColor(11, 12, 15), white(0.11 + 0.07 * lit), 1, QColor(58, 62, 72), QColor(36, 39, 47), white(0.14), 0,
                QColor(0, 0, 0, 115), 1.5, 0.5, Qt::transparent};
    return {QColor(18, 21, 28), withOpacity(accent(), 0.36 + 0.19 * lit), 1, paper(), paper(), white(0.7), 1,
            withOpacity(accentPale(), 0.48 + 0.24 * lit), 5, 0, withOpacity(accent(), 0.18 + 0.14 * lit)};
}

SwitchLook blend(const SwitchLook& a, const SwitchLook& b, double t) {
    auto num = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.track, b.track, t),     mix(a.rim, b.rim, t),           num(a.rimWidth, b.rimWidth),
            mix(a.knobTop, b.knobTop, t), mix(a.knobBottom, b.knobBottom, t), mix(a.knobRim, b.knobRim, t),
            num(a.dot, b.dot),            mix(a.shadow, b.shadow, t),     num(a.shadowRadius, b.shadowRadius),
            num(a.shadowY, b.shadowY),    mix(a.glow, b.glow, t)};
}

// The damping fraction below 1 lets the knob run slightly past its end before it rests.
const Spring knobSpring{0.18, 0.8};

} // namespace

Switch::Switch(const QString& title, Binding<bool> on, QWidget* parent) : KitView(parent), m_on(std::move(on)) {
    setAccessibleName(localizable(title));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Jumping puts the knob at its starting end at once, so a switch that begins on does not slide
    // there when first shown.
    m_knob.jump(isOn() ? 1 : 0);
}

bool Switch::isLit() const {
    const EnvironmentValues env = environment();
    return m_hover.spot().on && !env.calm && !env.plain;
}

void Switch::refresh() {
    follow();
    update();
}

void Switch::follow() {
    const EnvironmentValues env = environment();
    const Seconds t = now();
    // The target comes from the binding each time, so repeated calls are harmless and the knob
    // follows a value changed elsewhere.
    m_knob.set(isOn() ? 1 : 0, knobSpring, t, env.reduceMotion);
    m_lit.set(isLit() ? 1 : 0, NightMotion::snap(), t, env.reduceMotion);
}

void Switch::toggle() {
    if (!isEnabled())
        return;
    // The new value is fixed before the activity callback runs, so the callback cannot alter which
    // way the switch flips.
    const bool next = !isOn();
    if (const auto record = environment().recordActivity)
        record();
    m_on.set(next);
    // This reads the binding again, so the knob goes where the stored value ended up, even if that
    // differs from the one just set.
    refresh();
}

void Switch::paint(QPainter& p, const QSizeF& size) {
    // Following here too means that any repaint picks up a changed value or environment, without a
    // call to refresh.
    follow();
    const EnvironmentValues env = environment();
    const Seconds t = now();
    const double k = m_knob.value(t);
    const double lit = m_lit.value(t);
    // Colours need a weight within 0 to 1, while the knob's position below uses the raw value and
    // keeps its overshoot.
    const double blendOn = std::clamp(k, 0.0, 1.0);
    const SwitchLook look = blend(lookOf(false, env.plain, lit), lookOf(true, env.plain, lit), blendOn);

    const QRectF frame((size.width() - 42) / 2, (size.height() - 24) / 2, 42, 24);
    const QPainterPath track = Shapes::capsule(frame);
    if (look.glow.alpha() > 0)
        BlurCache::shared().drawShadow(p, track, look.glow, 8, {}, scale());
    p.fillPath(track, look.track);
    Shapes::strokeInside(p, frame, 12, look.rimWidth, look.rim);

    // The knob: 19 points, padded by 2.5, its centre 12 points from the leading edge off and 30 on.
    const QPointF centre(frame.left() + 12 + 18 * k, frame.center().y());
    // Fully lit, the radius grows from 9.5 to 9.975, leaving about 2 points to the track's edge at
    // rest.
    const double grow = env.plain ? 1 : 1 + 0.05 * lit;
    const double r = 9.5 * grow;
    const QPainterPath knob = Shapes::circle(centre, r);
    BlurCache::shared().drawShadow(p, knob, look.shadow, look.shadowRadius, {0, look.shadowY}, scale());
    QLinearGradient fill(centre - QPointF(0, r), centre + QPointF(0, r));
    fill.setColorAt(0, look.knobTop);
    fill.setColorAt(1, look.knobBottom);
    p.fillPath(knob, fill);
    Shapes::strokeCircleInside(p, centre, r, 0.75, look.knobRim);
    if (look.dot > 0)
        p.fillPath(Shapes::circle(centre, 2.25), withOpacity(QColor(11, 12, 15), look.dot));

    if (m_knob.isAnimating(t) || m_lit.isAnimating(t))
        requestFrame();
}

void Switch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    toggle();
}

void Switch::keyPressEvent(QKeyEvent* event) {
    const bool flips = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // An ignored key event goes on to the parent widget, so other keys, and these keys on a
    // disabled switch, can still act there.
    if (!flips || !isEnabled()) {
        event->ignore();
        return;
    }
    toggle();
    event->accept();
}

void Switch::hoverChanged(bool inside, QPointF at) {
    // The tracker gets default environment values and serves only to record the pointer; isLit
    // applies the view's own calm and plain settings.
    if (m_hover.pointer(inside, at, EnvironmentValues{}, now()))
        refresh();
}

void Switch::changeEvent(QEvent* event) {
    // A disabled switch leaves the tab order, and gets its focus policy back when enabled.
    if (event->type() == QEvent::EnabledChange)
        setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    KitView::changeEvent(event);
}

} // namespace nokto
