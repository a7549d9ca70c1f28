/*
 * Builds one chip for each stop, wraps them in a `Flow` and selects the one that matches
 * `m_value`. A click or an accessibility step only reports the chosen value through `m_pick`; the
 * selection moves when `setValue` is called with it. Sizes come from the flow, and each resize
 * brings the minimum height in line with the wrap.
 */
#include "ui/Chips.h"
#include "ui/Localizable.h"

#include "ui/ChipButton.h"
#include "ui/Flow.h"

#include <cmath>

#include <algorithm>

namespace nokto {

Chips::Chips(const QString& title, std::vector<ValueStop> stops, double value, std::function<void(double)> pick,
             QWidget* parent)
    : KitView(parent), m_stops(std::move(stops)), m_value(value), m_pick(std::move(pick)), m_flow(new Flow(6, this)) {
    setAccessibleName(localizable(title));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (std::size_t i = 0; i < m_stops.size(); ++i) {
        const double stopValue = m_stops[i].value;
        auto* chip = new ChipButton(m_stops[i].label, i > 0 && stopValue < 0, [this, stopValue] {
            if (m_pick)
                m_pick(stopValue);
        }, this);
        m_flow->addWidget(chip);
        m_chips.push_back(chip);
    }
    const std::optional<std::size_t> selected = selectedIndex();
    // With no matching stop `selected` is empty and equals no index, so every chip is left
    // unselected.
    for (std::size_t i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(selected == i, false);
}

void Chips::setValue(double value) {
    m_value = value;
    const std::optional<std::size_t> selected = selectedIndex();
    for (std::size_t i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(selected == i);
}

QString Chips::accessibleValueText() const {
    const std::optional<std::size_t> selected = selectedIndex();
    return selected ? localizable(m_stops[*selected].label) : QStringLiteral("custom");
}

void Chips::adjust(bool increment) {
    if (m_stops.empty())
        return;
    if (const auto record = environment().recordActivity)
        record();
    // `adjustedStop` may give no stop, and then nothing is reported.
    if (const std::optional<std::size_t> i = adjustedStop(m_stops, m_value, increment); i && m_pick)
        m_pick(m_stops[*i].value);
}

QSizeF Chips::idealSize() const { return QSizeF(m_flow->sizeHint()) / scale(); }

int Chips::heightForWidth(int width) const { return m_flow->heightForWidth(width); }

QSize Chips::minimumSizeHint() const {
    int widest = 0;
    for (const ChipButton* chip : m_chips)
        widest = std::max(widest, chip->sizeHint().width());
    // A view narrower than its widest chip, such as one not yet laid out, is measured at that
    // chip's width instead.
    return {widest, m_flow->heightForWidth(std::max(width(), widest))};
}

void Chips::resizeEvent(QResizeEvent* event) {
    KitView::resizeEvent(event);
    // Not every layout above asks the chips their height for the width it gives: they keep what a wrap needs.
    const int needed = heightForWidth(width());
    // Setting the minimum can bring on another layout and resize; the comparison ends that round
    // once the height is right.
    if (width() > 0 && minimumHeight() != needed)
        setMinimumHeight(needed);
}

} // namespace nokto
