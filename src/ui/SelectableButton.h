#pragma once

#include "ui/AnimatedValue.h"
#include "ui/SettingsButton.h"

#include <optional>
#include <string>

namespace nokto {

class SelectionMemory;

// A button that stands selected or not and eases between the two looks when a page is rebuilt around it: the
// memory holds where the control of the same key stood, so the new one picks up from there.
class SelectableButton : public SettingsButton {
public:
    SelectableButton(bool selected, SelectionMemory* memory, std::string key, std::function<void()> action,
                     QWidget* parent);

    bool accessibleSelected() const override { return m_selected; }
    bool isSelected() const { return m_selected; }
    // How selected the face is drawn now, 0 to 1; asks for the next frame while it moves.
    double selectedAmount();

private:
    bool m_selected;
    SelectionMemory* m_memory;
    std::string m_key;
    std::optional<AnimatedValue> m_selection;
};

// The colour `amount` of the way from `from` to `to`, alpha included.
QColor mixColour(const QColor& from, const QColor& to, double amount);

} // namespace nokto
