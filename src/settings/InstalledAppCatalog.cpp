/*
 * Scans the installed apps off the main thread and hands the ids back through the run loop.
 * `refresh` raises `m_scanning`, the queued task collects, and `publish` stores the result, stamps
 * the time and lowers the flag.
 */
#include "settings/InstalledAppCatalog.h"

namespace nokto {

InstalledAppCatalog::InstalledAppCatalog(Services services)
    : m_services(std::move(services)), m_queue(m_services.runLoop.makeQueue("local.umbrafold.installed-apps")) {}

InstalledAppCatalog::~InstalledAppCatalog() { *m_alive = false; }

void InstalledAppCatalog::refresh(bool force) {
    if (m_scanning)
        return;
    if (!force && m_lastScan && m_services.clock.uptime() - *m_lastScan < rescanAfter)
        return;
    m_scanning = true;
    // The language is fetched here, before the task is queued, so the callback runs on the
    // caller's thread.
    const std::string language = m_services.language ? m_services.language() : std::string();
    std::weak_ptr<bool> alive = m_alive;
    // The scan reads nothing of the catalogue: the workspace and the callbacks are the program's and live on.
    m_queue->async([this, alive, language, workspace = &m_services.workspace, found = m_services.found,
                    runLoop = &m_services.runLoop] {
        std::vector<std::string> ids;
        for (const InstalledApp& app : workspace->installedApps(language)) {
            if (found)
                found(app);
            ids.push_back(app.id);
        }
        // The task leaves the members alone; they change only in `publish`, on the run loop and
        // while the catalogue lives.
        runLoop->post([this, alive, ids = std::move(ids)]() mutable {
            if (alive.lock())
                publish(std::move(ids));
        });
    });
}

void InstalledAppCatalog::publish(std::vector<std::string> found) {
    m_installedIDs = std::move(found);
    m_lastScan = m_services.clock.uptime();
    // Lowered before the observers run, so one that calls `refresh(true)` can start a new scan.
    m_scanning = false;
    m_observers.notify();
}

} // namespace nokto
