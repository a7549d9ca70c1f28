/*
 * Turns a left press and release into one activation, and draws the face under the press and hover
 * effects. The mouse handlers change the animation state and ask for a repaint; `paint` then
 * requests frames for as long as either effect is moving. Mouse clicks and accessible presses both
 * end in `activate`.
 */
#include "ui/SettingsButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace nokto {

SettingsButton::SettingsButton(std::function<void()> action, QWidget* parent) : KitView(parent), m_action(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
}

void SettingsButton::setLabel(QWidget* label) {
    m_label = label;
    label->setParent(this);
    // Mouse events pass through the label to the button, which would otherwise miss clicks on its
    // own face.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setGeometry(rect());
    // Setting a parent hides a widget, so it must be shown again.
    label->show();
    updateGeometry();
}

void SettingsButton::activate() {
    if (!isEnabled())
        return;
    if (const auto record = environment().recordActivity)
        record();
    if (m_action)
        m_action();
}

void SettingsButton::accessiblePress() { activate(); }

QSizeF SettingsButton::idealSize() const {
    if (m_label)
        return QSizeF(m_label->sizeHint()) / scale();
    return {0, 0};
}

QSize SettingsButton::minimumSizeHint() const {
    // The width may shrink to the label's minimum but the height may not fall below its hint: a
    // minimum of 40 × 10 with a hint of 120 × 18 gives 40 × 18.
    if (m_label)
        return m_label->minimumSizeHint().expandedTo(QSize(0, m_label->sizeHint().height()));
    return KitView::minimumSizeHint();
}

bool SettingsButton::hits(QPointF at) const { return QRectF(QPointF(0, 0), logicalSize()).contains(at); }

void SettingsButton::paint(QPainter& p, const QSizeF& size) {
    const Seconds t = now();
    const EnvironmentValues env = environment();
    p.save();
    // Press and lift act on the painter before the face is drawn, so the face follows them; the
    // restore undoes both.
    if (m_usesPressStyle)
        m_press.apply(p, size, t);
    if (m_hover)
        m_hover->applyLift(p, size, env, t);
    paintFace(p, size);
    p.restore();
    if ((m_usesPressStyle && m_press.isAnimating(t)) || (m_hover && m_hover->isAnimating(t)))
        requestFrame();
}

void SettingsButton::paintHoverLight(QPainter& p, const QSizeF& size) const {
    if (m_hover)
        m_hover->paintLight(p, size, environment(), now());
}

void SettingsButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !hits(logicalPoint(event->position()))) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_press.setPressed(true, now(), environment().reduceMotion);
    update();
}

void SettingsButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    m_press.setPressed(false, now(), environment().reduceMotion);
    update();
    // Releasing outside the hit area cancels the click. The pressed state is already cleared when
    // the action runs.
    if (hits(logicalPoint(event->position())))
        activate();
}

void SettingsButton::hoverChanged(bool inside, QPointF at) {
    if (m_hover && m_hover->pointer(inside, at, environment(), now()))
        update();
}

void SettingsButton::resizeEvent(QResizeEvent* event) {
    if (m_label)
        m_label->setGeometry(rect());
    KitView::resizeEvent(event);
}

} // namespace nokto
