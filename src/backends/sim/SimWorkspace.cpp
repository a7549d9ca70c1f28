/*
 * Keeps a desktop's list of apps, frontmost pid and lock state in memory, and lets a test change
 * them. Queries read the state directly, with this program's own entry merged in when it is not
 * listed. Changes update the state first and then queue a notice on the run loop, so a handler
 * sees the state at delivery, which later changes may already have moved on.
 */
#include "backends/sim/SimWorkspace.h"

#include <algorithm>

namespace nokto {

std::vector<RunningApp> SimWorkspace::runningApps() const {
    std::vector<RunningApp> apps = m_apps;
    // An added app with this program's pid takes the place of the built-in entry, so the pid is
    // listed once.
    if (std::none_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == m_ownApp.pid; }))
        apps.push_back(m_ownApp);
    return apps;
}

void SimWorkspace::forEachRunningApp(const std::function<void(const RunningApp&)>& visit) const {
    bool ownListed = false;
    for (const RunningApp& app : m_apps) {
        ownListed = ownListed || app.pid == m_ownApp.pid;
        visit(app);
    }
    if (!ownListed)
        visit(m_ownApp);
}

std::optional<RunningApp> SimWorkspace::app(pid_t pid) const {
    for (const RunningApp& app : runningApps()) {
        if (app.pid == pid)
            return app;
    }
    return std::nullopt;
}

std::optional<RunningApp> SimWorkspace::frontmostApp() const {
    return m_frontmost ? app(*m_frontmost) : std::nullopt;
}

bool SimWorkspace::openURL(const std::string& url) {
    m_openedURLs.push_back(url);
    return m_openURLResult;
}

void SimWorkspace::addApp(const RunningApp& app) {
    // Erasing first keeps pids unique; a replaced app moves to the end of the list.
    std::erase_if(m_apps, [&](const RunningApp& a) { return a.pid == app.pid; });
    m_apps.push_back(app);
    postWorkspaceEvent(WorkspaceEvent::appLaunched, app);
}

void SimWorkspace::quitApp(pid_t pid) {
    // Copied before the erase, because the notice carries the app's details.
    const std::optional<RunningApp> gone = app(pid);
    if (!gone)
        return;
    std::erase_if(m_apps, [&](const RunningApp& a) { return a.pid == pid; });
    if (m_frontmost == pid)
        m_frontmost.reset();
    postWorkspaceEvent(WorkspaceEvent::appTerminated, gone);
}

bool SimWorkspace::activateApp(pid_t pid) {
    const std::optional<RunningApp> target = app(pid);
    if (!target)
        return false;
    m_frontmost = pid;
    postWorkspaceEvent(WorkspaceEvent::appActivated, target);
    return true;
}

void SimWorkspace::postWorkspaceEvent(WorkspaceEvent event, std::optional<RunningApp> app) {
    // The task may run after this object is destroyed; the weak pointer has then expired and no
    // member is touched.
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive, event, app = std::move(app)] {
        if (alive.expired())
            return;
        m_handlers.notify(event, app);
    });
}

void SimWorkspace::setSessionLocked(std::optional<bool> locked) {
    // The state starts as false, so a first call with false posts nothing. Changing to an empty
    // value is stored without a notice.
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (locked)
        postWorkspaceEvent(*locked ? WorkspaceEvent::sessionLocked : WorkspaceEvent::sessionUnlocked);
}

std::vector<InstalledApp> SimWorkspace::installedApps(const std::string&) const {
    ++m_installedScans;
    return m_installed;
}

} // namespace nokto
