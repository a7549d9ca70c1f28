/*
 * Checks the sender's user at once but hands messages to observers through the run loop, so a
 * poster returns before its observers run.
 */
#include "backends/sim/SimNotifications.h"

namespace nokto {

SubscriptionId SimNotifications::observe(const std::string& name,
                                         std::function<void(const DistributedNotification&)> handler) {
    return m_observers.subscribe([name, handler = std::move(handler)](const DistributedNotification& notification) {
        if (notification.name == name)
            handler(notification);
    });
}

void SimNotifications::deliver(const DistributedNotification& notification) {
    if (notification.senderUid != m_ownUid) {
        ++m_dropped;
        return;
    }
    // Expires with this object, so a message still queued at destruction is discarded before
    // `m_observers` is touched.
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive, notification] {
        if (alive.expired())
            return;
        m_observers.notify(notification);
    });
}

} // namespace nokto
