#pragma once

#include "platform/ButtonAlerts.h"

#include <deque>

namespace nokto {

// Alerts on the simulated desktop: every question is recorded and waits until the test answers it; the bell
// is counted.
class SimButtonAlerts final : public ButtonAlerts {
public:
    void ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t>)> answered) override;
    bool showing() const override { return !m_pending.empty(); }
    void beep() override { ++m_beeps; }

    // Every alert asked so far, oldest first.
    const std::vector<ButtonAlert>& asked() const { return m_asked; }
    // The alerts still waiting for an answer.
    std::size_t waiting() const { return m_pending.size(); }
    // Answers the oldest waiting alert with a button (none: closed without one); false when none waits.
    bool answer(std::optional<std::size_t> button);
    // How many times the bell sounded.
    int beeps() const { return m_beeps; }

private:
    std::vector<ButtonAlert> m_asked;
    std::deque<std::function<void(std::optional<std::size_t>)>> m_pending;
    int m_beeps = 0;
};

} // namespace nokto
