#pragma once

#include "ui/KitView.h"
#include "ui/ValueStop.h"

#include <functional>
#include <vector>

namespace nokto {

class ChipButton;
class Flow;

// Picks one value out of a short list of named stops with a row of capsule chips that wraps onto further
// lines when narrow. The chip of the stop matching `value` is selected; the title names the group for
// assistive technologies, which can step through the stops.
class Chips : public KitView {
public:
    Chips(const QString& title, std::vector<ValueStop> stops, double value, std::function<void(double)> pick,
          QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    std::optional<std::size_t> selectedIndex() const { return matchingStop(m_stops, m_value); }
    ChipButton* chip(std::size_t index) const { return m_chips.at(index); }

    AccessibleKind accessibleKind() const override { return AccessibleKind::adjustable; }
    QString accessibleValueText() const override;
    void accessibleIncrement() override { adjust(true); }
    void accessibleDecrement() override { adjust(false); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The chips wrap: the row needs only its widest chip across.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paint(QPainter&, const QSizeF&) override {}
    QSizeF idealSize() const override;

private:
    void adjust(bool increment);

    std::vector<ValueStop> m_stops;
    double m_value;
    std::function<void(double)> m_pick;
    Flow* m_flow;
    std::vector<ChipButton*> m_chips;
};

} // namespace nokto
