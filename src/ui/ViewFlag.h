#pragma once

#include "platform/Subscribers.h"

namespace nokto {

// A one-value observable holder for transient view state (open, hovered, copied), off at first. Every set
// tells the observers, also when the value does not change.
class ViewFlag {
public:
    bool on() const { return m_on; }
    void setOn(bool on) {
        m_on = on;
        m_observers.notify();
    }
    SubscriptionId observe(std::function<void()> handler) { return m_observers.subscribe(std::move(handler)); }
    void unobserve(SubscriptionId id) { m_observers.unsubscribe(id); }

private:
    bool m_on = false;
    Subscribers<> m_observers;
};

} // namespace nokto
