#pragma once

#include "ui/AnimatedValue.h"
#include "ui/KitView.h"
#include "ui/ValueStop.h"

#include <functional>
#include <optional>
#include <vector>

namespace nokto {

class RulerLabel;

// The drag under way on a tick ruler's track.
struct FerroRulerDrag {
    bool dragging = false;
    std::optional<double> liveFraction;  // the pointer along the track, 0 at the first stop, 1 at the last
    std::optional<std::size_t> previewIndex; // the stop nearest the pointer
};

// A dark rounded track of fine ticks with a bright pointer at the current value and the stops' labels
// underneath. Dragging moves the pointer freely and picks the nearest stop on release; a plain click picks the
// stop nearest it; a label picks its stop. With the focus, the arrow keys pick the next stop either way, the
// Page keys two stops on and Home and End the ends, as on a slider. Assistive technologies see one adjustable
// element.
class FerroTickRuler : public KitView {
public:
    FerroTickRuler(const QString& title, std::vector<ValueStop> stops, double value, std::function<void(double)> pick,
                   QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    const FerroRulerDrag& drag() const { return m_drag; }

    // Derived values (see the class comment): the stop matching the value, the stop shown selected and the
    // pointer's fraction along the track (none: no pointer).
    std::optional<std::size_t> exactIndex() const { return matchingStop(m_stops, m_value); }
    std::optional<std::size_t> shownIndex() const { return m_drag.previewIndex ? m_drag.previewIndex : exactIndex(); }
    std::optional<double> pointerFraction() const;
    // The pointer's centre line in logical points, as drawn now; none without a pointer.
    std::optional<double> pointerX() const;
    // The stop nearest a point of the track (logical points).
    std::size_t indexAt(double x) const;
    RulerLabel* label(std::size_t index) const { return m_labels.at(index); }
    static int tickCount(std::size_t stops);

    AccessibleKind accessibleKind() const override { return AccessibleKind::adjustable; }
    QString accessibleValueText() const override;
    void accessibleIncrement() override { adjust(true); }
    void accessibleDecrement() override { adjust(false); }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void environmentChanged() override { layoutLabels(); }

private:
    double position(std::size_t index) const;
    double trackWidth() const;
    double usable() const;
    void dragChanged(double x);
    void dragEnded(double x);
    void adjust(bool increment);
    // Picks the stop `steps` away from the one the pointer is at (or nearest), held at the ends.
    void step(long steps);
    void layoutLabels();
    void paintTicks(QPainter& p, const QSizeF& track, std::optional<double> px) const;

    std::vector<ValueStop> m_stops;
    double m_value;
    std::function<void(double)> m_pick;
    FerroRulerDrag m_drag;
    bool m_tracking = false;
    mutable AnimatedValue m_pointer;
    mutable bool m_pointerPlaced = false;
    mutable double m_placedUsable = 0; // a new width places the pointer afresh
    std::vector<RulerLabel*> m_labels;
};

} // namespace nokto
