/*
 * Answers lock queries from two stores, the test's list and a map of the locks held here by id.
 */
#include "backends/sim/SimPower.h"

namespace nokto {

std::vector<DisplayIdleLock> SimPower::displayIdleLocks() {
    std::vector<DisplayIdleLock> locks = m_locks;
    for (const auto& [id, name] : m_held)
        locks.push_back(DisplayIdleLock{m_workspace.ownPid(), "PreventUserIdleDisplaySleep", 255, name});
    return locks;
}

std::optional<std::uint32_t> SimPower::hold(const std::string& name) {
    if (m_holdFails)
        return std::nullopt;
    const std::uint32_t id = m_nextId++;
    m_held[id] = name;
    return id;
}

// An id that is unknown or already released is ignored.
void SimPower::release(std::uint32_t id) { m_held.erase(id); }

} // namespace nokto
