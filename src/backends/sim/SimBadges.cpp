/*
 * Hands out copies of scripted badges, with one mutex held through each method so that test and
 * reader may be on different threads.
 */
#include "backends/sim/SimBadges.h"

namespace nokto {

std::optional<std::vector<BadgeItem>> SimBadges::read() const {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_reads;
    // No value means the source is gone; an empty list means it is there without badges. The items
    // are kept meanwhile and return with `setGone(false)`.
    if (m_gone)
        return std::nullopt;
    std::vector<BadgeItem> items;
    for (const auto& entry : m_items)
        items.push_back(entry.second);
    return items;
}

void SimBadges::set(const std::string& appId, const std::string& label, std::optional<std::string> title) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_items[appId.empty() ? "title:" + title.value_or("") : appId] = BadgeItem{appId, std::move(title), label};
}

void SimBadges::clear(const std::string& appId) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.erase(appId);
}

void SimBadges::setGone(bool gone) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_gone = gone;
}

int SimBadges::reads() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reads;
}

} // namespace nokto
