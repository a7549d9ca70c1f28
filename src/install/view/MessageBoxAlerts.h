#pragma once

#include "platform/ButtonAlerts.h"

namespace nokto {

// Alerts as Qt message boxes: modal, brought to the front, the first button the default, so Return
// chooses it.
class MessageBoxAlerts final : public ButtonAlerts {
public:
    void ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t>)> answered) override;
};

} // namespace nokto
