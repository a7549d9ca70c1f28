#include "backends/sim/SimDefaults.h"

namespace nokto {

Value SimDefaults::value(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? Value() : it->second;
}

void SimDefaults::set(const std::string& key, const Value& value) {
    if (value.isMissing()) {
        remove(key);
        return;
    }
    m_values[key] = value;
    announce();
}

void SimDefaults::remove(const std::string& key) {
    if (m_values.erase(key) > 0)
        announce();
}

std::vector<std::string> SimDefaults::keys() const {
    std::vector<std::string> result;
    for (const auto& [key, value] : m_values)
        result.push_back(key);
    return result;
}

SubscriptionId SimDefaults::onChange(std::function<void()> handler) {
    const SubscriptionId id = m_nextId++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void SimDefaults::unsubscribe(SubscriptionId id) { m_handlers.erase(id); }

void SimDefaults::announce() {
    if (m_announcing)
        return;
    m_announcing = true;
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive] {
        if (alive.expired())
            return;
        m_announcing = false;
        // Copy: a handler may subscribe or unsubscribe.
        auto handlers = m_handlers;
        for (auto& [id, handler] : handlers) {
            if (m_handlers.count(id))
                handler();
        }
    });
}

} // namespace nokto
