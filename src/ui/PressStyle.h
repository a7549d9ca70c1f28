#pragma once

#include "ui/AnimatedValue.h"

#include <QSizeF>

class QPainter;

namespace nokto {

// The shared pressed look of buttons: the face shrinks to 0.97 about its centre while pressed (not under
// Reduce Motion), moving on the snap curve over 0.15 s. No colour, bezel or opacity change.
class PressStyle {
public:
    void setPressed(bool pressed, Seconds now, bool reduceMotion);
    void apply(QPainter& p, const QSizeF& size, Seconds now) const;
    double scale(Seconds now) const { return m_scale.value(now); }
    bool isAnimating(Seconds now) const { return m_scale.isAnimating(now); }

private:
    AnimatedValue m_scale{1};
};

} // namespace nokto
