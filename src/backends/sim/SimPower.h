#pragma once

#include "platform/Power.h"
#include "platform/Workspace.h"

#include <map>

namespace nokto {

// Display power of the simulated desktop: a test lists the locks other processes hold; our own locks are
// listed too, under our pid, as the real system lists them.
class SimPower final : public Power {
public:
    explicit SimPower(const Workspace& workspace) : m_workspace(workspace) {}

    std::vector<DisplayIdleLock> displayIdleLocks() override;
    std::optional<std::uint32_t> hold(const std::string& name) override;
    void release(std::uint32_t id) override;

    bool observeLockChanges(std::function<void()> changed) override {
        m_changed = std::move(changed);
        return true;
    }

    // The locks others hold now; the program is told, as the desktop tells it.
    void setLocks(std::vector<DisplayIdleLock> locks) {
        m_locks = std::move(locks);
        if (m_changed)
            m_changed();
    }
    void setHoldFails(bool fails) { m_holdFails = fails; }
    // Our own locks by id and name.
    const std::map<std::uint32_t, std::string>& held() const { return m_held; }

private:
    const Workspace& m_workspace;
    std::vector<DisplayIdleLock> m_locks;
    std::map<std::uint32_t, std::string> m_held;
    std::uint32_t m_nextId = 1;
    bool m_holdFails = false;
    std::function<void()> m_changed;
};

} // namespace nokto
