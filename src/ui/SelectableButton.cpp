/*
 * Supplies a button's selection as an amount from 0 to 1, and a colour mix to draw it with. The
 * amount comes from an animation taken from the shared memory on first use, or fixed at its end
 * value when there is no memory.
 */
#include "ui/SelectableButton.h"

#include "ui/SelectionMemory.h"

#include <algorithm>

namespace nokto {

SelectableButton::SelectableButton(bool selected, SelectionMemory* memory, std::string key,
                                   std::function<void()> action, QWidget* parent)
    : SettingsButton(std::move(action), parent), m_selected(selected), m_memory(memory), m_key(std::move(key)) {}

double SelectableButton::selectedAmount() {
    const Seconds at = now();
    // Read on the first drawing, when the button stands in the window and knows its environment and clock.
    if (!m_selection)
        m_selection = m_memory ? m_memory->follow(m_key, m_selected, at, environment().reduceMotion)
                               : AnimatedValue(m_selected ? 1 : 0);
    const double amount = m_selection->value(at);
    // Each drawing asks for the next frame, so the requests stop once the animation has settled.
    if (m_selection->isAnimating(at))
        requestFrame();
    return std::clamp(amount, 0.0, 1.0);
}

QColor mixColour(const QColor& from, const QColor& to, double amount) {
    // Linear per channel and not clamped: from 0.2 to 0.6 at an amount of 0.25 gives 0.3.
    const auto mix = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

} // namespace nokto
