/*
 * Queues the answer handlers of alerts and runs them first in, first out.
 */
#include "backends/sim/SimButtonAlerts.h"

namespace nokto {

void SimButtonAlerts::ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t>)> answered) {
    m_asked.push_back(alert);
    m_pending.push_back(std::move(answered));
}

bool SimButtonAlerts::answer(std::optional<std::size_t> button) {
    if (m_pending.empty())
        return false;
    // Taken off the queue before it runs, so a handler may ask again.
    auto answered = std::move(m_pending.front());
    m_pending.pop_front();
    answered(button);
    return true;
}

} // namespace nokto
