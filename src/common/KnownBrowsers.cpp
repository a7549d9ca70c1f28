/*
 * Holds the set of browser ids under one mutex: the constructor fills it from the built-in table,
 * and finishRefresh replaces it with what a scan found.
 */
#include "common/KnownBrowsers.h"

#include "common/BuiltInTables.h"
#include "common/WebLinkHandlers.h"

namespace nokto {

KnownBrowsers::KnownBrowsers() {
    for (const std::string& id : builtInBrowserIDs())
        m_state.ids.insert(id);
}

KnownBrowsers& KnownBrowsers::shared() {
    static KnownBrowsers browsers;
    return browsers;
}

// The mutex is not recursive, so `body` must not call this object's other methods, which lock it
// again, nor keep the reference after it returns.
void KnownBrowsers::withLock(const std::function<void(State&)>& body) {
    std::lock_guard guard(m_lock);
    body(m_state);
}

std::set<std::string> KnownBrowsers::ids() const {
    std::lock_guard guard(m_lock);
    return m_state.ids;
}

bool KnownBrowsers::contains(const std::string& id) const {
    std::lock_guard guard(m_lock);
    return m_state.ids.count(id) > 0;
}

void KnownBrowsers::finishRefresh(const std::set<std::string>& found,
                                  const std::set<std::string>& neverKeepLitAppIDs, Seconds uptime) {
    std::lock_guard guard(m_lock);
    // Terminals and agent apps may declare that they open links; they are never treated as browsers.
    m_state.ids.clear();
    for (const std::string& id : found) {
        if (neverKeepLitAppIDs.count(id) == 0)
            m_state.ids.insert(id);
    }
    m_state.refreshedAt = uptime;
    m_state.refreshing = false;
}

void refreshKnownBrowsers(KnownBrowsers& browsers, const std::vector<std::string>& folders,
                          const std::set<std::string>& neverKeepLitAppIDs, const Clock& clock) {
    // The scan runs before finishRefresh takes the lock, so readers do not wait for it and see
    // either the old set or the complete new one.
    const std::set<std::string> found = webLinkHandlerIds(folders);
    browsers.finishRefresh(found, neverKeepLitAppIDs, clock.uptime());
}

} // namespace nokto
