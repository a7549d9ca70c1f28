#pragma once

#include "ui/BezelTicks.h"
#include "ui/KitView.h"

namespace nokto {

// The dial around the hero orb: two thin rings and a circle of radial ticks that fill clockwise from the top
// while ready, all glow while black, stay dim while paused and turn amber while a permission is missing.
// Ticks near the pointer's direction lengthen and brighten; a flash lights the whole dial. It takes no clicks.
class FerroRadialBezel : public KitView {
public:
    FerroRadialBezel(HeroState state, double progress, double size, int tickCount, QWidget* parent = nullptr);
    void setHoverAngle(std::optional<double> angle);
    void setFlash(double flash);
    void setProgress(double progress);

protected:
    // The drawing surface: the outer ring's diameter and 6 points more.
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;

private:
    BezelInput m_input;
};

} // namespace nokto
