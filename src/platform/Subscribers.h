#pragma once

#include "platform/Subscription.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nokto {

// The handlers registered for one kind of notice, each under the id that removes it again, told in the order
// they subscribed. A handler may subscribe, unsubscribe, or end the owner while it runs: a delivery tells the
// handlers registered when it began that are still registered when their turn comes, and stops once the list
// itself is gone.
template <typename... Args>
class Subscribers {
public:
    using Handler = std::function<void(Args...)>;

    Subscribers() = default;
    ~Subscribers() { *m_alive = false; }
    Subscribers(const Subscribers&) = delete;
    Subscribers& operator=(const Subscribers&) = delete;

    SubscriptionId subscribe(Handler handler) {
        const SubscriptionId id = m_nextId++;
        m_handlers.emplace(id, std::move(handler));
        return id;
    }

    void unsubscribe(SubscriptionId id) { m_handlers.erase(id); }

    bool empty() const { return m_handlers.empty(); }

    void notify(Args... args) {
        const std::vector<SubscriptionId> ids = registeredIds();
        const std::shared_ptr<const bool> alive = m_alive;
        for (SubscriptionId id : ids) {
            const auto it = m_handlers.find(id);
            if (it == m_handlers.end())
                continue;
            // A copy: the handler may unsubscribe itself while it runs.
            const Handler handler = it->second;
            handler(args...);
            if (!*alive)
                return;
        }
    }

private:
    std::vector<SubscriptionId> registeredIds() const {
        std::vector<SubscriptionId> ids;
        ids.reserve(m_handlers.size());
        for (const auto& entry : m_handlers)
            ids.push_back(entry.first);
        return ids;
    }

    std::map<SubscriptionId, Handler> m_handlers;
    SubscriptionId m_nextId = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
