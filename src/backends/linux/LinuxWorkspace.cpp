#include "backends/linux/LinuxWorkspace.h"

#include "backends/linux/InstalledApps.h"
#include "backends/linux/ProcStat.h"
#include "backends/linux/SessionSignals.h"
#include "backends/linux/XEventOrder.h"
#include "backends/linux/XPropertyValues.h"
#include "backends/linux/XReply.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <unordered_set>

namespace nokto {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string readLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

bool processRuns(pid_t pid) {
    std::error_code error;
    return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

// The process's start as wall time; 0 when it cannot be read.
WallTime launchDateOf(pid_t pid) { return processStartTime(pid).value_or(0); }

} // namespace

LinuxWorkspace::LinuxWorkspace(XConnection& connection)
    : m_connection(connection), m_ownPid(getpid()), m_clients(connection) {
    m_sessionSignals = std::make_unique<SessionSignals>(
        [this](WorkspaceEvent event) { tell(event, std::nullopt); }, QDBusConnection::sessionBus(),
        QDBusConnection::systemBus(), [this](const std::string& line) { m_connection.log(line); });
    if (!m_connection.isConnected())
        return;
    // Every property notice is looked at: the atoms it is compared with are interned once.
    m_activeWindowAtom = m_connection.atom("_NET_ACTIVE_WINDOW");
    m_currentDesktopAtom = m_connection.atom("_NET_CURRENT_DESKTOP");
    m_connection.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    m_listener = m_connection.addListener({XCB_PROPERTY_NOTIFY, XCB_REPARENT_NOTIFY},
                                          [this](const xcb_generic_event_t& event) { handleEvent(event); });
    m_burstListener = m_connection.addBurstEndListener([this] { followBurst(); });
    m_askAheadListener = m_connection.addAskAheadListener([this] { askAheadOfOthers(); });
    // The window last in front is let go when it leaves the list.
    m_clients.onClientGone([this](xcb_window_t window) {
        if (m_lastFront && m_lastFront->window == window)
            m_lastFront.reset();
    });
    const std::vector<std::pair<pid_t, xcb_window_t>> firstWindows = m_clients.firstWindowsByPid();
    std::vector<xcb_window_t> windows;
    for (const auto& [pid, first] : firstWindows)
        windows.push_back(first);
    const std::vector<std::string> classes = windowClassesOf(windows);
    for (std::size_t i = 0; i < firstWindows.size(); ++i)
        if (auto app = describe(firstWindows[i].first, ActivationPolicy::regular, classes[i]))
            m_known[firstWindows[i].first] = *app;
    if (auto front = frontmostApp())
        m_frontmost = front->pid;
    m_currentDesktop = currentDesktop();
}

std::optional<std::uint32_t> LinuxWorkspace::currentDesktop() const {
    const auto desktop = m_connection.cardinals(m_connection.root(), m_currentDesktopAtom,
                                                XCB_ATOM_CARDINAL);
    if (!desktop || desktop->empty())
        return std::nullopt;
    return desktop->front();
}

LinuxWorkspace::~LinuxWorkspace() {
    if (m_listener)
        m_connection.removeListener(m_listener);
    if (m_burstListener)
        m_connection.removeBurstEndListener(m_burstListener);
    if (m_askAheadListener)
        m_connection.removeAskAheadListener(m_askAheadListener);
}

xcb_get_property_cookie_t LinuxWorkspace::requestActiveWindow() const {
    return m_connection.requestProperty(m_connection.root(), m_activeWindowAtom, XCB_ATOM_WINDOW, 1);
}

void LinuxWorkspace::askActiveWindow() { m_activeAsked = PropertyAsk(m_connection.raw(), requestActiveWindow()); }

std::optional<std::pair<xcb_window_t, pid_t>> LinuxWorkspace::activeWindowProcess() const {
    if (!m_connection.isConnected())
        return std::nullopt;
    return activeWindowProcess(xproperty::propertyReply(m_connection.raw(), requestActiveWindow()).get());
}

std::optional<std::pair<xcb_window_t, pid_t>>
LinuxWorkspace::activeWindowProcess(const xcb_get_property_reply_t* activeReply) const {
    const XConnection& x = m_connection;
    const auto active = xproperty::windows(activeReply);
    if (!active || active->empty() || (*active)[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t window = (*active)[0];
    // A listed client's process is known already.
    if (const std::optional<pid_t> known = m_clients.processOf(window))
        return std::make_pair(window, *known);
    if (m_clients.namesNoProcess(window))
        return std::nullopt;
    const auto pid = x.cardinals(window, m_clients.pidAtom(), XCB_ATOM_CARDINAL);
    if (!pid || pid->empty())
        return std::nullopt;
    return std::make_pair(window, pid_t((*pid)[0]));
}

std::string LinuxWorkspace::windowClassOf(xcb_window_t window) const { return windowClassesOf({window}).front(); }

std::vector<std::string> LinuxWorkspace::windowClassesOf(const std::vector<xcb_window_t>& windows) const {
    // Asked together: one round trip for every window, not one each.
    const XConnection& x = m_connection;
    std::vector<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t window : windows)
        cookies.push_back(x.requestProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
    std::vector<std::string> names;
    for (const xcb_get_property_cookie_t& cookie : cookies) {
        auto reply = own(xcb_get_property_reply(x.raw(), cookie, nullptr));
        std::string name;
        if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8) {
            // "instance\0class\0": the class is the second.
            const std::string classes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                      std::size_t(xcb_get_property_value_length(reply.get())));
            const std::size_t split = classes.find('\0');
            name = split == std::string::npos ? classes : classes.substr(split + 1);
            if (!name.empty() && name.back() == '\0')
                name.pop_back();
        }
        names.push_back(std::move(name));
    }
    return names;
}

const std::map<std::string, DesktopEntry>& LinuxWorkspace::desktopEntries() const {
    if (m_entries)
        return *m_entries;
    // The same scan as duskcmd's host-app lookup, so both name an app alike.
    std::vector<std::string> folders;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        folders.push_back(folder.toStdString());
    m_entries = scanDesktopEntries(folders);
    return *m_entries;
}

std::optional<RunningApp> LinuxWorkspace::describe(pid_t pid, ActivationPolicy policy, const std::string& windowClass) const {
    const std::string procFolder = "/proc/" + std::to_string(pid);
    std::error_code error;
    if (pid <= 0 || !std::filesystem::exists(procFolder, error))
        return std::nullopt;
    RunningApp app;
    app.pid = pid;
    app.policy = policy;
    app.path = std::filesystem::read_symlink(procFolder + "/exe", error).string();
    const std::string process = readLine(procFolder + "/comm");
    const std::string program = app.path.empty() ? process : std::filesystem::path(app.path).filename().string();
    const auto& entries = desktopEntries();
    auto entry = entries.find(lowered(windowClass));
    if (windowClass.empty() || entry == entries.end())
        entry = entries.find(lowered(program));
    if (entry != entries.end()) {
        app.bundleId = entry->second.id;
        app.name = entry->second.name.empty() ? program : entry->second.name;
    } else {
        app.bundleId = program;
        app.name = windowClass.empty() ? program : windowClass;
    }
    app.launchDate = launchDateOf(pid);
    return app;
}

std::optional<bool> LinuxWorkspace::isSessionLocked() const { return m_sessionSignals->isLocked(); }

bool LinuxWorkspace::changesTheApps(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (property.window == m_connection.root())
        return property.atom == m_clients.clientListAtom();
    return property.atom == XCB_ATOM_WM_CLASS || property.atom == m_clients.pidAtom();
}

bool LinuxWorkspace::appsStillCurrent() const {
    // Apps with windows come and go with the client list. What describes one does not change while its
    // windows stay: a program that runs another one loses its connection and its windows, and a window names
    // its class and process before it maps and changes them only while withdrawn, which takes it off the
    // list. A window seen to rename them anyway counts as a change too.
    // A change the server sent since the event loop last ran counts as well; a window renaming its class or
    // process there already makes its app be described anew.
    m_connection.anyUndispatched([this](const xcb_generic_event_t& event) {
        if (!changesTheApps(event))
            return false;
        if (renamesAWindow(event))
            noteRenamed(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        else
            m_appsListChanged = true;
        return false;
    });
    if (!m_appsAnswer)
        return false;
    // An app is each process's first window: a list that changed only in windows that name no process, or in
    // further windows of an app, leaves the apps as they are.
    if (m_appsListChanged && m_clients.firstWindowsByPid() != m_appsFirstWindows)
        return false;
    m_appsListChanged = false;
    return true;
}

void LinuxWorkspace::noteRenamed(const xcb_property_notify_event_t& property) const {
    // An app is described from its first window alone: only the app whose first window it is changes. A
    // listed client naming another process may become its app's first window, or make another one first.
    if (forgetDescriptionBy(property.window))
        m_appsAnswer.reset();
    else if (property.atom == m_clients.pidAtom() && m_clients.isListed(property.window))
        m_appsListChanged = true;
}

bool LinuxWorkspace::forgetDescriptionBy(xcb_window_t window) const {
    return m_described.erase(window) > 0;
}

bool LinuxWorkspace::renamesAWindow(const xcb_generic_event_t& event) const {
    return changesTheApps(event) &&
           reinterpret_cast<const xcb_property_notify_event_t&>(event).window != m_connection.root();
}

std::vector<RunningApp> LinuxWorkspace::runningApps() const {
    if (m_appsAnswer && appsStillCurrent())
        return *m_appsAnswer;
    std::vector<RunningApp> apps;
    bool ownListed = false;
    const std::vector<std::pair<pid_t, xcb_window_t>> firstWindows = m_clients.firstWindowsByPid();
    const auto describedBefore = [this](pid_t pid, xcb_window_t first) -> const DescribedApp* {
        const auto it = m_described.find(first);
        return it != m_described.end() && it->second.pid == pid ? &it->second : nullptr;
    };
    std::vector<xcb_window_t> toDescribe; // the first windows of the apps to describe anew
    for (const auto& [pid, first] : firstWindows)
        if (!describedBefore(pid, first))
            toDescribe.push_back(first);
    const std::vector<std::string> classes = windowClassesOf(toDescribe);
    std::size_t index = 0;
    std::unordered_map<xcb_window_t, DescribedApp> described;
    described.reserve(firstWindows.size());
    for (const auto& [pid, first] : firstWindows) {
        const ActivationPolicy policy = pid == m_ownPid ? ActivationPolicy::accessory : ActivationPolicy::regular;
        const DescribedApp* before = describedBefore(pid, first);
        const std::optional<RunningApp> app = before ? before->app : describe(pid, policy, classes[index++]);
        described[first] = {pid, app};
        if (app) {
            ownListed = ownListed || pid == m_ownPid;
            apps.push_back(*app);
        }
    }
    if (!ownListed)
        if (auto self = describe(m_ownPid, ActivationPolicy::accessory, {}))
            apps.push_back(*self);
    if (m_connection.isConnected()) {
        m_appsAnswer = apps;
        m_described = std::move(described);
        m_appsFirstWindows = firstWindows;
        m_appsListChanged = false;
    }
    return apps;
}

void LinuxWorkspace::forEachRunningApp(const std::function<void(const RunningApp&)>& visit) const {
    // The kept list is visited where it lies; only a list read afresh is a list of its own.
    if (m_appsAnswer && appsStillCurrent()) {
        for (const RunningApp& app : *m_appsAnswer)
            visit(app);
        return;
    }
    for (const RunningApp& app : runningApps())
        visit(app);
}

std::optional<RunningApp> LinuxWorkspace::app(pid_t pid) const {
    const auto now = std::chrono::steady_clock::now();
    if (const AppAnswer* kept = keptAppAnswer(pid, now))
        return kept->app;
    std::erase_if(m_appAnswers, [&](const auto& entry) { return now - entry.second.at >= std::chrono::seconds(1); });
    std::optional<RunningApp> answer;
    const std::optional<xcb_window_t> first = m_clients.firstWindowOf(pid);
    if (first)
        answer = describe(pid, pid == m_ownPid ? ActivationPolicy::accessory : ActivationPolicy::regular,
                          windowClassOf(*first));
    else // A process without windows is no app one can switch to.
        answer = describe(pid, pid == m_ownPid ? ActivationPolicy::accessory : ActivationPolicy::prohibited, {});
    m_appAnswers[pid] = {answer, now, first, m_clientListChanges};
    return answer;
}

const LinuxWorkspace::AppAnswer*
LinuxWorkspace::keptAppAnswer(pid_t pid, std::chrono::steady_clock::time_point now) const {
    const auto it = m_appAnswers.find(pid);
    if (it == m_appAnswers.end() || now - it->second.at >= std::chrono::seconds(1))
        return nullptr;
    // An answer is read from the process's first window alone: windows of other processes coming and going
    // leave it as it is.
    AppAnswer& kept = it->second;
    if (kept.listChanges != m_clientListChanges) {
        if (m_clients.firstWindowOf(pid) != kept.firstWindow)
            return nullptr;
        kept.listChanges = m_clientListChanges;
    }
    return &kept;
}

std::optional<RunningApp> LinuxWorkspace::frontmostApp() const {
    const auto active = activeWindowProcess();
    return active ? describeActive(*active) : std::nullopt;
}

std::optional<RunningApp> LinuxWorkspace::describeActive(const std::pair<xcb_window_t, pid_t>& active) const {
    const auto [window, pid] = active;
    return describe(pid, pid == m_ownPid ? ActivationPolicy::accessory : ActivationPolicy::regular,
                    windowClassOf(window));
}

std::optional<RunningApp> LinuxWorkspace::describeFront(const std::pair<xcb_window_t, pid_t>& active) {
    // A window back in front (after one that names no process, say) is told as when it was last in front,
    // while its process runs and it names no other class or process.
    const auto [window, pid] = active;
    if (m_lastFront && m_lastFront->window == window && m_lastFront->app.pid == pid && processRuns(pid))
        return m_lastFront->app;
    std::optional<RunningApp> app = describeActive(active);
    if (app)
        m_lastFront = FrontWindow{window, *app};
    else
        m_lastFront.reset();
    return app;
}

SubscriptionId LinuxWorkspace::onEvent(std::function<void(WorkspaceEvent, const std::optional<RunningApp>&)> handler) {
    return m_handlers.subscribe(std::move(handler));
}

void LinuxWorkspace::unsubscribe(SubscriptionId id) { m_handlers.unsubscribe(id); }

void LinuxWorkspace::tell(WorkspaceEvent event, const std::optional<RunningApp>& app) { m_handlers.notify(event, app); }

void LinuxWorkspace::handleEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7F) == XCB_REPARENT_NOTIFY) {
        m_clients.noteTakenOn(reinterpret_cast<const xcb_reparent_notify_event_t&>(event));
        return;
    }
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (property.window == m_connection.root())
        noteRootPropertyChange(property);
    else
        noteWindowPropertyChange(property);
}

void LinuxWorkspace::noteWindowPropertyChange(const xcb_property_notify_event_t& property) {
    if (property.atom != XCB_ATOM_WM_CLASS && property.atom != m_clients.pidAtom())
        return;
    if (m_lastFront && m_lastFront->window == property.window)
        m_lastFront.reset();
    // Answers of `app` are read from listed clients alone; a window the window manager keeps for itself
    // (its check window renames its class often) changes none.
    const bool listed = m_clients.isListed(property.window);
    if (listed)
        m_appAnswers.clear();
    noteRenamed(property);
    if (property.atom == m_clients.pidAtom() && listed)
        m_clients.noteProcessRenamed(property.window);
}

void LinuxWorkspace::noteRootPropertyChange(const xcb_property_notify_event_t& property) {
    // The client list and the active window may change many times in one burst (a window manager taking
    // on a new window sets both); each is read once when the burst has been seen.
    if (property.atom == m_clients.clientListAtom()) {
        ++m_clientListChanges;
        m_appsListChanged = true;
        m_clients.noteListChange(reinterpret_cast<const xcb_generic_event_t&>(property));
        m_clientListChanged = true;
    } else if (property.atom == m_currentDesktopAtom) {
        // Window managers may write the same desktop again; only a switch is a change of space.
        const std::optional<std::uint32_t> desktop = currentDesktop();
        if (desktop == m_currentDesktop)
            return;
        m_currentDesktop = desktop;
        tell(WorkspaceEvent::activeSpaceChanged, std::nullopt);
    } else if (property.atom == m_activeWindowAtom) {
        noteWindowInFrontChanged(reinterpret_cast<const xcb_generic_event_t&>(property));
        m_activeWindowChanged = true;
    }
}

void LinuxWorkspace::followBurst() {
    // Read once the burst has been seen, however many times it changed them; what was asked ahead with
    // another part's read (`askAheadOfOthers`) comes with no wait of its own.
    if (m_clients.settleOwedList()) {
        m_clientListChanged = true;
        m_appsListChanged = true;
    }
    if (m_activeWindowChanged && !m_activeAsked.pending())
        askActiveWindow();
    if (m_clientListChanged)
        m_clients.askListAhead();
    if (waitsForAnswers())
        return;
    const bool activeChanged = std::exchange(m_activeWindowChanged, false);
    if (std::exchange(m_clientListChanged, false)) {
        m_clients.askProcessesOfTakenOn();
        tellLaunchesAndQuits();
        m_clients.discardProcessesAskedAhead();
    }
    if (activeChanged)
        tellActivation(m_activeAsked.take().get());
}

bool LinuxWorkspace::waitsForAnswers() {
    // Paced, the desktop is at rest or busy: a window manager framing a window keeps the server answering it
    // between our reads, and waiting would wake the program once per piece of its work. What has not been
    // answered yet is told after the rest, its answers come meanwhile.
    if (!m_connection.noticesPaced())
        return false;
    const bool answered = (!m_activeWindowChanged || m_activeAsked.answered()) &&
                          (!m_clientListChanged || m_clients.listAnswered());
    if (answered)
        return false;
    m_connection.flush();
    m_connection.followUpAfterRest();
    return true;
}

bool LinuxWorkspace::changesTheWindowInFront(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return property.window == m_connection.root() && property.atom == m_activeWindowAtom;
}

void LinuxWorkspace::noteWindowInFrontChanged(const xcb_generic_event_t& event) {
    // An ask sent before this change does not hold it.
    if (m_activeAsked.pending() && !sentBeforeRequest(event, m_activeAsked.sequence()))
        m_activeAsked.discard();
}

void LinuxWorkspace::askAheadOfOthers() {
    bool listChanged = false;
    m_connection.anyUndispatched([&](const xcb_generic_event_t& event) {
        // The processes of windows taken on go out with the list.
        if ((event.response_type & 0x7F) == XCB_REPARENT_NOTIFY)
            m_clients.noteTakenOn(reinterpret_cast<const xcb_reparent_notify_event_t&>(event));
        if (changesTheWindowInFront(event)) {
            noteWindowInFrontChanged(event);
            if (!m_activeAsked.pending())
                askActiveWindow();
        }
        if (!m_clients.changesTheKeptList(event))
            return false;
        m_clients.noteListChange(event);
        listChanged = true;
        return false;
    });
    if (listChanged)
        m_clients.askListAhead();
}

void LinuxWorkspace::tellLaunchesAndQuits() {
    // The apps known before are kept as they were described; only processes new to the list are described.
    // Both go by process, so one walk over the two finds the launches and the quits.
    // The list read for an earlier telling, when no change came after it, tells nothing new.
    m_clients.clientList();
    if (m_clients.listKnown() && m_launchesToldFrom == m_clients.listReadAs())
        return;
    if (m_clients.listKnown())
        m_launchesToldFrom = m_clients.listReadAs();
    // Windows of processes listed before, or naming none, came or went: no app did. Telling so needs no
    // walk over every listed window. Without a client list every app is gone, and the next list is looked
    // at whole.
    const bool listed = m_clients.readProcessesOfKeptList().has_value();
    if (!m_clients.takeProcessesChanged(listed) && listed && !m_processesUndescribed)
        return;
    const std::vector<std::pair<pid_t, xcb_window_t>> processes = m_clients.firstWindowsByPid();
    m_processesUndescribed = false;
    if (std::equal(processes.begin(), processes.end(), m_known.begin(), m_known.end(),
                   [](const auto& process, const auto& known) { return process.first == known.first; }))
        return;
    std::vector<RunningApp> launched, quit;
    auto known = m_known.begin();
    const auto quitUpTo = [&](std::optional<pid_t> end) {
        while (known != m_known.end() && (!end || known->first < *end)) {
            quit.push_back(std::move(known->second));
            known = m_known.erase(known);
        }
    };
    for (const auto& [pid, firstWindow] : processes) {
        quitUpTo(pid);
        if (known != m_known.end() && known->first == pid) {
            ++known;
            continue;
        }
        if (auto app = describe(pid, ActivationPolicy::regular, windowClassOf(firstWindow))) {
            known = std::next(m_known.emplace_hint(known, pid, *app));
            launched.push_back(std::move(*app));
        } else
            m_processesUndescribed = true;
    }
    quitUpTo(std::nullopt);
    for (const RunningApp& app : launched)
        tell(WorkspaceEvent::appLaunched, app);
    for (const RunningApp& app : quit)
        tell(WorkspaceEvent::appTerminated, app);
}

void LinuxWorkspace::tellActivation(const xcb_get_property_reply_t* activeReply) {
    // Another window of the app in front is no change: the app is not described again while it runs.
    const auto active = activeWindowProcess(activeReply);
    if (active && active->second == m_frontmost && processRuns(m_frontmost))
        return;
    const std::optional<RunningApp> front = active ? describeFront(*active) : std::nullopt;
    const pid_t pid = front ? front->pid : 0;
    if (pid == m_frontmost)
        return;
    m_frontmost = pid;
    if (front)
        tell(WorkspaceEvent::appActivated, front);
}

bool LinuxWorkspace::openURL(const std::string& url) {
    // The URL is one argument of xdg-open, never shell text; one that starts with a dash would be read as
    // an option, so it is refused.
    if (url.empty() || url[0] == '-' || url.find('\0') != std::string::npos)
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
}

bool LinuxWorkspace::activate(pid_t pid) {
    if (!m_connection.isConnected())
        return false;
    const std::optional<xcb_window_t> last = m_clients.lastWindowOf(pid);
    if (!last)
        return false;
    // The window manager activates on request: source 2 says a pager-like tool asks, which it honours.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = *last;
    message.type = m_activeWindowAtom;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection.raw(), 0, m_connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    m_connection.flush();
    return true;
}

std::vector<InstalledApp> LinuxWorkspace::installedApps(const std::string& language) const {
    return scanInstalledApps(xdgApplicationFolders(), language);
}

} // namespace nokto
