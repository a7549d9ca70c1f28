#pragma once

#include "platform/ButtonAlerts.h"

namespace nokto {

class Panels;

// Alerts as Qt message boxes: modal, brought to the front, the first button the default, so Return
// chooses it. An alert with a level is placed among the program's panels, above the black. The bell is the
// X server's.
class MessageBoxAlerts final : public ButtonAlerts {
public:
    explicit MessageBoxAlerts(Panels* panels = nullptr) : m_panels(panels) {}

    void ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t>)> answered) override;
    bool showing() const override { return m_showing > 0; }
    // Qt's own modal dialogs (the file chooser of the app lists) count as well as the alerts.
    bool modalWindowShown() const override;
    void beep() override;

private:
    Panels* m_panels;
    int m_showing = 0;
};

} // namespace nokto
