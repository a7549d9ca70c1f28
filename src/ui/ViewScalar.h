#pragma once

#include "platform/Subscribers.h"

namespace nokto {

// A one-value observable holder for a transient number of a view (a sweep, a zoom), 1 at first. Every set
// tells the observers.
class ViewScalar {
public:
    double value() const { return m_value; }
    void setValue(double value) {
        m_value = value;
        m_observers.notify();
    }
    SubscriptionId observe(std::function<void()> handler) { return m_observers.subscribe(std::move(handler)); }
    void unobserve(SubscriptionId id) { m_observers.unsubscribe(id); }

private:
    double m_value = 1.0;
    Subscribers<> m_observers;
};

} // namespace nokto
