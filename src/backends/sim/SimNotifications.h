#pragma once

#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "platform/Subscribers.h"

#include <memory>

namespace nokto {

// An in-process message bus. Messages from another user are dropped, as the real bus drops them.
class SimNotifications final : public Notifications {
public:
    SimNotifications(RunLoop& runLoop, uid_t ownUid = 1000)
        : m_runLoop(runLoop), m_ownUid(ownUid), m_alive(std::make_shared<bool>(true)) {}
    ~SimNotifications() override { *m_alive = false; }

    void post(const std::string& name, const std::string& payload) override { deliver({name, payload, m_ownUid}); }
    SubscriptionId observe(const std::string& name,
                           std::function<void(const DistributedNotification&)> handler) override;
    void unsubscribe(SubscriptionId id) override { m_observers.unsubscribe(id); }

    // A message as another process would send it, with that process's user.
    void deliver(const DistributedNotification& notification);
    std::size_t droppedCount() const { return m_dropped; }

private:
    RunLoop& m_runLoop;
    uid_t m_ownUid;
    // Every observer sees every message and keeps those with its name.
    Subscribers<const DistributedNotification&> m_observers;
    std::size_t m_dropped = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
