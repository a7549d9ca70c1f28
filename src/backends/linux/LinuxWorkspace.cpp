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

LinuxWorkspace::LinuxWorkspace(XConnection& connection) : m_connection(connection), m_ownPid(getpid()) {
    m_sessionSignals = std::make_unique<SessionSignals>(
        [this](WorkspaceEvent event) { tell(event, std::nullopt); }, QDBusConnection::sessionBus(),
        QDBusConnection::systemBus(), [this](const std::string& line) { m_connection.log(line); });
    if (!m_connection.isConnected())
        return;
    // Every property notice is looked at: the atoms it is compared with are interned once.
    m_clientListAtom = m_connection.atom("_NET_CLIENT_LIST");
    m_pidAtom = m_connection.atom("_NET_WM_PID");
    m_activeWindowAtom = m_connection.atom("_NET_ACTIVE_WINDOW");
    m_currentDesktopAtom = m_connection.atom("_NET_CURRENT_DESKTOP");
    m_connection.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_listener = m_connection.addListener({XCB_PROPERTY_NOTIFY},
                                          [this](const xcb_generic_event_t& event) { handleEvent(event); });
    m_burstListener = m_connection.addBurstEndListener([this] { followBurst(); });
    for (const auto& [pid, windows] : clientsByPid())
        if (auto app = describe(pid, ActivationPolicy::regular, windowClassOf(windows.front())))
            m_known[pid] = *app;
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
}

std::map<pid_t, std::vector<xcb_window_t>> LinuxWorkspace::clientsByPid() const {
    std::map<pid_t, std::vector<xcb_window_t>> result;
    const std::optional<std::vector<std::uint32_t>>& clients = readProcessesOfClients();
    if (!clients)
        return result;
    for (std::uint32_t window : *clients)
        if (const auto it = m_pidOfClient.find(window); it != m_pidOfClient.end())
            result[it->second].push_back(window);
    return result;
}

std::vector<std::pair<pid_t, xcb_window_t>> LinuxWorkspace::firstWindowsByPid() const {
    std::vector<std::pair<pid_t, xcb_window_t>> result;
    const std::optional<std::vector<std::uint32_t>>& clients = readProcessesOfClients();
    if (!clients)
        return result;
    result.reserve(clients->size());
    for (std::uint32_t window : *clients)
        if (const auto it = m_pidOfClient.find(window); it != m_pidOfClient.end())
            result.emplace_back(it->second, window);
    // Sorted by process, each process's windows in the list's order: its first window leads.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    result.erase(std::unique(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 result.end());
    return result;
}

const std::optional<std::vector<std::uint32_t>>& LinuxWorkspace::readProcessesOfClients() const {
    const XConnection& x = m_connection;
    const std::optional<std::vector<std::uint32_t>>& clients = clientList();
    if (!clients)
        return clients;
    // Only windows new to the list are asked for their process, all in one round trip; one that names none
    // is not asked again while listed.
    std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> asked;
    for (std::uint32_t window : *clients)
        if (!m_pidOfClient.count(window) && !m_clientsWithoutProcess.count(window))
            asked.emplace_back(window, x.requestProperty(window, m_pidAtom, XCB_ATOM_CARDINAL, 1));
    for (const auto& [window, cookie] : asked) {
        auto reply = own(xcb_get_property_reply(x.raw(), cookie, nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
            notePidOf(window, pid_t(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))));
        else
            m_clientsWithoutProcess.insert(window);
    }
    // Windows that left the list are forgotten: each listed window is known now, so with as many known, none left.
    if (m_pidOfClient.size() + m_clientsWithoutProcess.size() == clients->size())
        return clients;
    std::vector<xcb_window_t> listed(clients->begin(), clients->end());
    std::sort(listed.begin(), listed.end());
    const auto isListed = [&](xcb_window_t window) { return std::binary_search(listed.begin(), listed.end(), window); };
    std::vector<xcb_window_t> left;
    for (const auto& [window, pid] : m_pidOfClient)
        if (!isListed(window))
            left.push_back(window);
    for (xcb_window_t window : left)
        forgetPidOf(window);
    std::erase_if(m_clientsWithoutProcess, [&](xcb_window_t window) { return !isListed(window); });
    return clients;
}

void LinuxWorkspace::notePidOf(xcb_window_t window, pid_t pid) const {
    forgetPidOf(window);
    m_pidOfClient[window] = pid;
    if (++m_clientsOfProcess[pid] == 1)
        m_processesChanged = true;
}

void LinuxWorkspace::forgetPidOf(xcb_window_t window) const {
    const auto it = m_pidOfClient.find(window);
    if (it == m_pidOfClient.end())
        return;
    const auto count = m_clientsOfProcess.find(it->second);
    if (count != m_clientsOfProcess.end() && --count->second == 0) {
        m_clientsOfProcess.erase(count);
        m_processesChanged = true;
    }
    m_pidOfClient.erase(it);
}

const std::optional<std::vector<std::uint32_t>>& LinuxWorkspace::clientList() const {
    // Kept until the root tells of a change, one the server sent since the event loop last ran included.
    if (m_clientListKnown)
        m_connection.anyUndispatched([&](const xcb_generic_event_t& event) {
            if (!changesTheKeptClientList(event))
                return false;
            m_clientListKnown = false;
            return true;
        });
    if (!m_clientListKnown) {
        m_clientList.reset();
        m_clientListKnown = m_connection.isConnected();
        if (!m_clientListKnown)
            return m_clientList;
        const xcb_get_property_cookie_t cookie =
            m_connection.requestProperty(m_connection.root(), m_clientListAtom, XCB_ATOM_WINDOW);
        m_clientListReadAs = cookie.sequence;
        m_clientList = xproperty::windows(xproperty::propertyReply(m_connection.raw(), cookie).get());
    }
    return m_clientList;
}

bool LinuxWorkspace::changesTheKeptClientList(const xcb_generic_event_t& event) const {
    return isRootPropertyChange(event, m_clientListAtom) &&
           !(m_clientListKnown && sentBeforeRequest(event, m_clientListReadAs));
}

bool LinuxWorkspace::isRootPropertyChange(const xcb_generic_event_t& event, xcb_atom_t atom) const {
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return property.window == m_connection.root() && property.atom == atom;
}

std::optional<std::pair<xcb_window_t, pid_t>> LinuxWorkspace::activeWindowProcess() const {
    const XConnection& x = m_connection;
    const auto active = x.cardinals(x.root(), x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active || active->empty() || (*active)[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t window = (*active)[0];
    // A listed client's process is known already.
    if (const auto known = m_pidOfClient.find(window); known != m_pidOfClient.end())
        return std::make_pair(window, known->second);
    if (m_clientsWithoutProcess.count(window))
        return std::nullopt;
    const auto pid = x.cardinals(window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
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
        return property.atom == m_clientListAtom;
    return property.atom == XCB_ATOM_WM_CLASS || property.atom == m_pidAtom;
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
        if (renamesAWindow(event)) {
            forgetDescriptionsBy(reinterpret_cast<const xcb_property_notify_event_t&>(event).window);
            m_appsAnswer.reset();
        } else
            m_appsListChanged = true;
        return false;
    });
    if (!m_appsAnswer)
        return false;
    // An app is each process's first window: a list that changed only in windows that name no process, or in
    // further windows of an app, leaves the apps as they are.
    if (m_appsListChanged && firstWindowsByPid() != m_appsFirstWindows)
        return false;
    m_appsListChanged = false;
    return true;
}

void LinuxWorkspace::forgetDescriptionsBy(xcb_window_t window) const {
    // An app is described from its first window alone: only the app whose first window it is changes.
    std::erase_if(m_described, [&](const auto& entry) { return entry.second.firstWindow == window; });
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
    const std::vector<std::pair<pid_t, xcb_window_t>> firstWindows = firstWindowsByPid();
    const auto describedBefore = [this](pid_t pid, xcb_window_t first) {
        const auto it = m_described.find(pid);
        return it != m_described.end() && it->second.firstWindow == first;
    };
    std::vector<xcb_window_t> toDescribe; // the first windows of the apps to describe anew
    for (const auto& [pid, first] : firstWindows)
        if (!describedBefore(pid, first))
            toDescribe.push_back(first);
    const std::vector<std::string> classes = windowClassesOf(toDescribe);
    std::size_t index = 0;
    std::map<pid_t, DescribedApp> described;
    for (const auto& [pid, first] : firstWindows) {
        const ActivationPolicy policy = pid == m_ownPid ? ActivationPolicy::accessory : ActivationPolicy::regular;
        const std::optional<RunningApp> app =
            describedBefore(pid, first) ? m_described[pid].app : describe(pid, policy, classes[index++]);
        described[pid] = {first, app};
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
    if (auto it = m_appAnswers.find(pid); it != m_appAnswers.end() && now - it->second.at < std::chrono::seconds(1))
        return it->second.app;
    std::erase_if(m_appAnswers, [&](const auto& entry) { return now - entry.second.at >= std::chrono::seconds(1); });
    std::optional<RunningApp> answer;
    const auto clients = clientsByPid();
    if (auto it = clients.find(pid); it != clients.end())
        answer = describe(pid, pid == m_ownPid ? ActivationPolicy::accessory : ActivationPolicy::regular,
                          windowClassOf(it->second.front()));
    else // A process without windows is no app one can switch to.
        answer = describe(pid, pid == m_ownPid ? ActivationPolicy::accessory : ActivationPolicy::prohibited, {});
    m_appAnswers[pid] = {answer, now};
    return answer;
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

SubscriptionId LinuxWorkspace::onEvent(std::function<void(WorkspaceEvent, const std::optional<RunningApp>&)> handler) {
    return m_handlers.subscribe(std::move(handler));
}

void LinuxWorkspace::unsubscribe(SubscriptionId id) { m_handlers.unsubscribe(id); }

void LinuxWorkspace::tell(WorkspaceEvent event, const std::optional<RunningApp>& app) { m_handlers.notify(event, app); }

void LinuxWorkspace::handleEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return;
    if (changesTheApps(event)) {
        m_appAnswers.clear();
        if (renamesAWindow(event))
            m_appsAnswer.reset();
        else
            m_appsListChanged = true;
    }
    if (changesTheKeptClientList(event))
        m_clientListKnown = false;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (renamesAWindow(event))
        forgetDescriptionsBy(property.window);
    if (property.window != m_connection.root()) {
        if (property.atom == m_pidAtom) {
            forgetPidOf(property.window);
            m_clientsWithoutProcess.erase(property.window);
        }
        return;
    }
    // The client list and the active window may change many times in one burst (a window manager taking
    // on a new window sets both); each is read once when the burst has been seen.
    if (property.atom == m_clientListAtom) {
        m_clientListChanged = true;
    } else if (property.atom == m_currentDesktopAtom) {
        // Window managers may write the same desktop again; only a switch is a change of space.
        const std::optional<std::uint32_t> desktop = currentDesktop();
        if (desktop == m_currentDesktop)
            return;
        m_currentDesktop = desktop;
        tell(WorkspaceEvent::activeSpaceChanged, std::nullopt);
    } else if (property.atom == m_activeWindowAtom) {
        m_activeWindowChanged = true;
    }
}

void LinuxWorkspace::followBurst() {
    if (std::exchange(m_clientListChanged, false))
        tellLaunchesAndQuits();
    if (std::exchange(m_activeWindowChanged, false))
        tellActivation();
}

void LinuxWorkspace::tellLaunchesAndQuits() {
    // The apps known before are kept as they were described; only processes new to the list are described.
    // Both go by process, so one walk over the two finds the launches and the quits.
    // The list read for an earlier telling, when no change came after it, tells nothing new.
    clientList();
    if (m_clientListKnown && m_launchesToldFrom == m_clientListReadAs)
        return;
    if (m_clientListKnown)
        m_launchesToldFrom = m_clientListReadAs;
    // Windows of processes listed before, or naming none, came or went: no app did. Telling so needs no
    // walk over every listed window.
    readProcessesOfClients();
    if (!std::exchange(m_processesChanged, false) && !m_processesUndescribed)
        return;
    const std::vector<std::pair<pid_t, xcb_window_t>> processes = firstWindowsByPid();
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

void LinuxWorkspace::tellActivation() {
    // Another window of the app in front is no change: the app is not described again while it runs.
    const auto active = activeWindowProcess();
    if (active && active->second == m_frontmost && processRuns(m_frontmost))
        return;
    const std::optional<RunningApp> front = active ? describeActive(*active) : std::nullopt;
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
    const auto clients = clientsByPid();
    auto it = clients.find(pid);
    if (it == clients.end())
        return false;
    // The window manager activates on request: source 2 says a pager-like tool asks, which it honours.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = it->second.back();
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
