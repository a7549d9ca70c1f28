#pragma once

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Subscribers.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nokto {

// The installed apps the settings window's app picker offers beside the running ones. A scan reads the
// desktop's launcher entries on a background queue, at most once a minute unless forced, and publishes
// the found ids on the main thread.
class InstalledAppCatalog {
public:
    static constexpr Seconds rescanAfter = 60.0;

    struct Services {
        Workspace& workspace;
        RunLoop& runLoop;
        Clock& clock;
        std::function<std::string()> language;
        // Called on the scan's queue with each found app, so its shown name is known before a menu sorts by it.
        std::function<void(const InstalledApp&)> found;
    };

    explicit InstalledAppCatalog(Services services);
    ~InstalledAppCatalog();

    // Asks for a scan; returns at once. Nothing happens while one runs, nor within a minute of the last
    // one's end unless `force`.
    void refresh(bool force);

    const std::vector<std::string>& installedIDs() const { return m_installedIDs; }
    bool scanning() const { return m_scanning; }

    SubscriptionId onChange(std::function<void()> observer) { return m_observers.subscribe(std::move(observer)); }
    void removeObserver(SubscriptionId id) { m_observers.unsubscribe(id); }

private:
    void publish(std::vector<std::string> found);

    Services m_services;
    std::unique_ptr<TaskQueue> m_queue;
    std::vector<std::string> m_installedIDs;
    std::optional<Seconds> m_lastScan; // uptime at the end of the last scan; none before the first
    bool m_scanning = false;
    Subscribers<> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // a scan outliving the catalogue publishes nothing
};

} // namespace nokto
