#pragma once

#include "platform/Clock.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The identifiers of the known web browsers: the built-in ones until the first refresh, then the apps the
// last refresh found to open web links. Each refresh replaces the set, so a browser removed while the
// program runs leaves it. Read and written from the main thread and the refresh's background queue, always
// under one lock.
class KnownBrowsers {
public:
    struct State {
        std::set<std::string> ids;
        Seconds refreshedAt = 0; // uptime of the last refresh; 0 = never
        bool refreshing = false; // a refresh is under way
    };

    KnownBrowsers();

    // The process-wide set.
    static KnownBrowsers& shared();

    // Runs `body` with the state while holding the lock; for the refresh scheduling and the browser list.
    void withLock(const std::function<void(State&)>& body);
    std::set<std::string> ids() const;
    // Whether the identifier is known, without copying the set.
    bool contains(const std::string& id) const;

    // The end of a refresh: the set becomes `found` without the apps that must never count as browsers
    // (empty when nothing was found); records the time and clears the refreshing flag.
    void finishRefresh(const std::set<std::string>& found, const std::set<std::string>& neverKeepLitAppIDs,
                       Seconds uptime);

private:
    mutable std::mutex m_lock;
    State m_state;
};

// One refresh, run on a background queue of utility priority: asks which apps open web links (the desktop
// entries found in `folders`) and makes them the set of `browsers`.
void refreshKnownBrowsers(KnownBrowsers& browsers, const std::vector<std::string>& folders,
                          const std::set<std::string>& neverKeepLitAppIDs, const Clock& clock);

} // namespace nokto
