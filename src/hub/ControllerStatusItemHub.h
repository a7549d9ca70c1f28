#pragma once

#include "status/StatusItemHub.h"

namespace nokto {

class Controller;

// The hub as the status item sees it: each answer is the controller's own.
class ControllerStatusItemHub final : public StatusItemHub {
public:
    explicit ControllerStatusItemHub(Controller& controller) : m_c(controller) {}

    std::weak_ptr<bool> lifetime() const override;
    Menu menu() override;
    void togglePin() override;
    void toggleWorkFocus() override;
    std::size_t pinnedWindowCount() const override;
    std::optional<WallTime> takeRestedFrom() override;

private:
    Controller& m_c;
};

} // namespace nokto
