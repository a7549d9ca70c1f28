/*
 * Animates a scale factor and applies it to the painter about the face's middle.
 */
#include "ui/PressStyle.h"

#include "ui/NightPalette.h"

#include <QPainter>

namespace nokto {

void PressStyle::setPressed(bool pressed, Seconds now, bool reduceMotion) {
    if (reduceMotion) {
        m_scale.jump(1);
        return;
    }
    m_scale.set(pressed ? 0.97 : 1, NightMotion::snapLasting(0.15), now, false);
}

void PressStyle::apply(QPainter& p, const QSizeF& size, Seconds now) const {
    const double s = m_scale.value(now);
    if (s == 1)
        return;
    const QPointF c(size.width() / 2, size.height() / 2);
    // At 0.97 a face 100 wide has its left edge drawn at 1.5, its centre still at 50.
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
}

} // namespace nokto
