#include "backends/sim/SimNotifications.h"

namespace nokto {

SubscriptionId SimNotifications::observe(const std::string& name,
                                         std::function<void(const DistributedNotification&)> handler) {
    const SubscriptionId id = m_nextId++;
    m_observers.emplace(id, Observer{name, std::move(handler)});
    return id;
}

void SimNotifications::deliver(const DistributedNotification& notification) {
    if (notification.senderUid != m_ownUid) {
        ++m_dropped;
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive, notification] {
        if (alive.expired())
            return;
        auto observers = m_observers;
        for (auto& [id, observer] : observers) {
            if (observer.name == notification.name && m_observers.count(id))
                observer.handler(notification);
        }
    });
}

} // namespace nokto
