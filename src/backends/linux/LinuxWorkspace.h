#pragma once

#include "backends/linux/ClientProcesses.h"
#include "backends/linux/XConnection.h"
#include "common/HostAppLookup.h"
#include "platform/Subscribers.h"
#include "platform/Workspace.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace nokto {

class SessionSignals;

// Running applications of the X session: every process that owns a client window, plus this program.
// Names and identifiers come from the desktop entry that matches the window's class or the executable,
// else from the window class and the process. The frontmost app owns `_NET_ACTIVE_WINDOW`; launches and
// quits are changes of the client list; a switch of `_NET_CURRENT_DESKTOP` is a change of space. Sleep,
// wake, the lock and clock changes come from `SessionSignals`.
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(XConnection& connection);
    ~LinuxWorkspace() override;

    std::vector<RunningApp> runningApps() const override;
    void forEachRunningApp(const std::function<void(const RunningApp&)>& visit) const override;
    std::optional<RunningApp> app(pid_t pid) const override;
    std::optional<RunningApp> frontmostApp() const override;
    pid_t ownPid() const override { return m_ownPid; }
    std::optional<bool> isSessionLocked() const override;

    SubscriptionId onEvent(std::function<void(WorkspaceEvent, const std::optional<RunningApp>& app)> handler) override;
    void unsubscribe(SubscriptionId id) override;

    bool openURL(const std::string& url) override;

    // Tells a session notice that another part of the backend observed (the displays' power).
    void tellSessionEvent(WorkspaceEvent event) { tell(event, std::nullopt); }
    bool activate(pid_t pid) override;
    std::vector<InstalledApp> installedApps(const std::string& language) const override;

private:
    // The active window and the process it names; none without one, or when it names none.
    std::optional<std::pair<xcb_window_t, pid_t>> activeWindowProcess() const;
    std::optional<std::pair<xcb_window_t, pid_t>> activeWindowProcess(const xcb_get_property_reply_t* active) const;
    xcb_get_property_cookie_t requestActiveWindow() const;
    void askActiveWindow();
    bool waitsForAnswers();
    std::optional<RunningApp> describeActive(const std::pair<xcb_window_t, pid_t>& active) const;
    std::optional<RunningApp> describeFront(const std::pair<xcb_window_t, pid_t>& active);
    std::optional<RunningApp> describe(pid_t pid, ActivationPolicy policy, const std::string& windowClass) const;
    std::string windowClassOf(xcb_window_t window) const;
    std::vector<std::string> windowClassesOf(const std::vector<xcb_window_t>& windows) const;
    const std::map<std::string, DesktopEntry>& desktopEntries() const;
    std::optional<std::uint32_t> currentDesktop() const;
    void handleEvent(const xcb_generic_event_t& event);
    void noteRootPropertyChange(const xcb_property_notify_event_t& property);
    void noteWindowPropertyChange(const xcb_property_notify_event_t& property);
    // After a burst of events: the launches and quits since the client list was last read, and the app in
    // front, each read once however many times the burst changed them.
    void followBurst();
    // Another part is about to wait for replies: the client list and the window in front are asked for with
    // them where a change of them waits to be handed out.
    void askAheadOfOthers();
    bool changesTheWindowInFront(const xcb_generic_event_t& event) const;
    void noteWindowInFrontChanged(const xcb_generic_event_t& event);
    void tellLaunchesAndQuits();
    void tellActivation(const xcb_get_property_reply_t* active);
    void tell(WorkspaceEvent event, const std::optional<RunningApp>& app);

    XConnection& m_connection;
    pid_t m_ownPid;
    pid_t m_frontmost = 0;
    // The client list's and the process's atoms are the client list's own (`m_clients`).
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE, m_currentDesktopAtom = XCB_ATOM_NONE;
    std::optional<std::uint32_t> m_currentDesktop;
    std::map<pid_t, RunningApp> m_known; // apps with windows, as last seen, so a quit can still name its app
    // The client list and its windows' processes, read as the const asks need them.
    mutable ClientProcesses m_clients;
    // The last telling found a listed process it could not describe: the next one tries again.
    bool m_processesUndescribed = false;
    // The read of the client list whose launches and quits were told last: a burst that changed nothing
    // after it tells nothing again.
    std::optional<std::uint32_t> m_launchesToldFrom;
    Subscribers<WorkspaceEvent, const std::optional<RunningApp>&> m_handlers;
    SubscriptionId m_listener = 0;
    SubscriptionId m_burstListener = 0;
    SubscriptionId m_askAheadListener = 0;
    PropertyAsk m_activeAsked; // the window in front, asked after it last changed
    bool m_clientListChanged = false;   // since the launches and quits were last told
    bool m_activeWindowChanged = false; // since the app in front was last read
    std::uint64_t m_clientListChanges = 0; // the changes of the client list told so far
    // The window last described in front, and its app as told then; let go when it leaves the list.
    struct FrontWindow {
        xcb_window_t window = 0;
        RunningApp app;
    };
    mutable std::optional<FrontWindow> m_lastFront;
    mutable std::optional<std::map<std::string, DesktopEntry>> m_entries; // by lower-case class or executable
    // Answers of `app` for the black's many asks per second: kept while the process's first window stays
    // the same and names the same class, a second at most (a process's name may change unannounced).
    struct AppAnswer {
        std::optional<RunningApp> app;
        std::chrono::steady_clock::time_point at;
        std::optional<xcb_window_t> firstWindow; // the window the answer was read from
        std::uint64_t listChanges = 0;           // the client list's changes when it was last found current
    };
    mutable std::map<pid_t, AppAnswer> m_appAnswers;
    const AppAnswer* keptAppAnswer(pid_t pid, std::chrono::steady_clock::time_point now) const;
    // The list of `runningApps`, which the black reads several times a second (the screenshot tool's watch,
    // the media reading): kept until the client list changes or a window names another class or process, as
    // reading it costs a few round trips and a handful of /proc files per app.
    mutable std::optional<std::vector<RunningApp>> m_appsAnswer;
    // Each process's first window in the list the kept apps were put together from, and whether the client list
    // changed since.
    mutable std::vector<std::pair<pid_t, xcb_window_t>> m_appsFirstWindows;
    mutable bool m_appsListChanged = false;
    // Each app of that list as described, by the window its class was read from (its first window). What
    // describes an app does not change while its windows stay: a new list describes anew only the apps whose
    // first window changed, and the app whose first window names another class or process.
    struct DescribedApp {
        pid_t pid = 0;
        std::optional<RunningApp> app;
    };
    mutable std::unordered_map<xcb_window_t, DescribedApp> m_described;
    bool appsStillCurrent() const;
    bool changesTheApps(const xcb_generic_event_t& event) const;
    // A window naming another class or process (not the client list changing).
    bool renamesAWindow(const xcb_generic_event_t& event) const;
    void noteRenamed(const xcb_property_notify_event_t& property) const;
    // Whether the window was the first window of an app described, whose description is now let go.
    bool forgetDescriptionBy(xcb_window_t window) const;
    std::unique_ptr<SessionSignals> m_sessionSignals;
};

} // namespace nokto
