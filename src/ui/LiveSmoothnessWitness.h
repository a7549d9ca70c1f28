#pragma once

#include "ui/KitView.h"

class QTimer;

namespace nokto {

// A live witness of a frame rate: a small rail with a glowing knob that swings from side to side, redrawn
// exactly at the rate (rates below 24 are shown as 24) and trailed by ghosts of its last positions, with the
// rate and the frame time written above it. It measures nothing: it shows the rate it is given.
class LiveSmoothnessWitness : public KitView {
public:
    LiveSmoothnessWitness(int fps, bool running, QWidget* parent = nullptr);

    void setFps(int fps);
    void setRunning(bool running);
    // The rate shown (at least 24), the readout ("60 Hz · 16.7") and its unit.
    int shownRate() const;
    QString readout() const;
    // Whether the knob moves now: running, and neither calm nor Reduce Motion.
    bool isMoving() const;
    // The knob's position along the rail (0.5 at rest) at the animation clock's time.
    double knobPosition() const;

    AccessibleKind accessibleKind() const override { return AccessibleKind::text; }

protected:
    QSizeF idealSize() const override { return {400, 66}; }
    void paint(QPainter& p, const QSizeF& size) override;
    void environmentChanged() override { schedule(); }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void schedule();
    double frameTime() const { return 1.0 / shownRate(); }
    double quantisedTime() const;
    void paintRail(QPainter& p, const QRectF& rail, double knob, bool animating, double t) const;

    int m_fps;
    bool m_running;
    QTimer* m_timer;
};

} // namespace nokto
