#pragma once

#include "ui/KitView.h"

namespace nokto {

// A thin gauge of ticks, 9 points high, lit from the leading edge by `progress` × `sweep`; the caller
// animates `sweep` to let the fill grow. It takes no clicks.
class FerroMicroRuler : public KitView {
public:
    FerroMicroRuler(double progress, int ticks, double sweep, QWidget* parent = nullptr);
    void setProgress(double progress);
    void setSweep(double sweep);
    // How many ticks are lit, and how many are drawn.
    int litTicks() const;
    int drawnTicks() const;

protected:
    QSizeF idealSize() const override { return {80, 9}; }
    void paint(QPainter& p, const QSizeF& size) override;

private:
    double m_progress;
    int m_ticks;
    double m_sweep;
};

} // namespace nokto
