/*
 * Keeps settings in a map and announces changes through one coalescing notice.
 */
#include "backends/sim/SimDefaults.h"

namespace nokto {

Value SimDefaults::value(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? Value() : it->second;
}

// Passes a reference to the stored value instead of a copy; it holds only while the entry stays,
// so `read` must not remove this key.
void SimDefaults::readValue(const std::string& key, const std::function<void(const Value&)>& read) const {
    static const Value missing;
    auto it = m_values.find(key);
    read(it == m_values.end() ? missing : it->second);
}

// Storing a missing value removes the key. Writing an equal value is still announced.
void SimDefaults::set(const std::string& key, const Value& value) {
    if (value.isMissing()) {
        remove(key);
        return;
    }
    m_values[key] = value;
    m_changes.announce();
}

void SimDefaults::remove(const std::string& key) {
    if (m_values.erase(key) > 0)
        m_changes.announce();
}

std::vector<std::string> SimDefaults::keys() const {
    std::vector<std::string> result;
    for (const auto& [key, value] : m_values)
        result.push_back(key);
    return result;
}

} // namespace nokto
