#pragma once

#include "modes/WindowPickerModel.h"

#include <QWidget>

namespace nokto {

class Switch;
class WindowPickerWindow;

// One window in the picker's list: the app's mark, its name and title, and a switch that pins the window.
// Resting on the row outlines the real window.
class WindowPickerRow final : public QWidget {
public:
    WindowPickerRow(WindowPickerWindow& picker, PickerItem item, QWidget* parent = nullptr);

    const PickerItem& item() const { return m_item; }
    Switch* pinSwitch() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WindowPickerWindow& m_picker;
    PickerItem m_item;
    Switch* m_switch = nullptr;
};

} // namespace nokto
