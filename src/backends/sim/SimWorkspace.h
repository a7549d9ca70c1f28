#pragma once

#include "platform/RunLoop.h"
#include "platform/Subscribers.h"
#include "platform/Workspace.h"

#include <memory>

namespace nokto {

// Running applications and session notices of the simulated desktop. Notices are posted to the run loop in
// the order the test causes them. This program is always listed among the running apps, as an accessory app,
// as the real desktops list it.
class SimWorkspace final : public Workspace {
public:
    explicit SimWorkspace(RunLoop& runLoop, pid_t ownPid = 4242)
        : m_runLoop(runLoop), m_ownApp{ownPid, "local.umbrafold", "Nokto", "", 0, ActivationPolicy::accessory},
          m_alive(std::make_shared<bool>(true)) {}
    ~SimWorkspace() override { *m_alive = false; }
    SimWorkspace(const SimWorkspace&) = delete;
    SimWorkspace& operator=(const SimWorkspace&) = delete;

    std::vector<RunningApp> runningApps() const override;
    void forEachRunningApp(const std::function<void(const RunningApp&)>& visit) const override;
    std::optional<RunningApp> app(pid_t pid) const override;
    std::optional<RunningApp> frontmostApp() const override;
    pid_t ownPid() const override { return m_ownApp.pid; }
    std::optional<bool> isSessionLocked() const override { return m_locked; }
    SubscriptionId onEvent(std::function<void(WorkspaceEvent, const std::optional<RunningApp>&)> handler) override {
        return m_handlers.subscribe(std::move(handler));
    }
    void unsubscribe(SubscriptionId id) override { m_handlers.unsubscribe(id); }
    // Recorded; answers what `setOpenURLResult` set (true at first).
    bool openURL(const std::string& url) override;
    // Makes a running app frontmost (see `activateApp`); false when no app has that pid.
    bool activate(pid_t pid) override { return activateApp(pid); }
    // What `setInstalledApps` set; counts the scans.
    std::vector<InstalledApp> installedApps(const std::string& language) const override;

    void setOwnPid(pid_t pid) { m_ownApp.pid = pid; }
    // This program's own entry (its pid included).
    void setOwnApp(const RunningApp& app) { m_ownApp = app; }
    // Adds the app (replacing one with the same pid) and posts appLaunched.
    void addApp(const RunningApp& app);
    // Removes the app and posts appTerminated; the frontmost app becomes none when it was this one.
    void quitApp(pid_t pid);
    // Makes the app frontmost and posts appActivated; false when no app has that pid.
    bool activateApp(pid_t pid);
    // Posts any notice, as the session would send it.
    void postWorkspaceEvent(WorkspaceEvent event, std::optional<RunningApp> app = std::nullopt);
    // Sets the lock state; a change posts sessionLocked or sessionUnlocked.
    void setSessionLocked(std::optional<bool> locked);

    void setInstalledApps(std::vector<InstalledApp> apps) { m_installed = std::move(apps); }
    int installedAppScans() const { return m_installedScans; }

    void setOpenURLResult(bool result) { m_openURLResult = result; }
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    std::optional<pid_t> frontmostPid() const { return m_frontmost; }

private:
    RunLoop& m_runLoop;
    RunningApp m_ownApp;
    std::vector<RunningApp> m_apps;
    std::optional<pid_t> m_frontmost;
    std::optional<bool> m_locked = false;
    std::vector<std::string> m_openedURLs;
    bool m_openURLResult = true;
    std::vector<InstalledApp> m_installed;
    mutable int m_installedScans = 0;
    Subscribers<WorkspaceEvent, const std::optional<RunningApp>&> m_handlers;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
