#pragma once

#include "ui/KitView.h"
#include "ui/OrbPainter.h"

namespace nokto {

// The hero orb of one state: a black body with its rim, and, unless plain, its halo, glow, grain and spark.
// It only draws; it keeps no state of its own. Its frame is 1.3 × size square.
class Orb : public KitView {
public:
    Orb(HeroState state, double size, bool halo, QWidget* parent = nullptr);
    void setSparkOffsetDegrees(double degrees);

    AccessibleKind accessibleKind() const override { return AccessibleKind::text; }

protected:
    QSizeF idealSize() const override { return {1.3 * m_look.size, 1.3 * m_look.size}; }
    void paint(QPainter& p, const QSizeF& size) override;

private:
    OrbLook m_look;
};

} // namespace nokto
