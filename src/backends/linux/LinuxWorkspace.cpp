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
#include <span>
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

// The windows of `candidates` that `list` does not hold: looked for one by one when they are few, else in a
// sorted copy of the list.
std::vector<std::uint32_t> windowsNotIn(const std::vector<std::uint32_t>& list,
                                        std::span<const std::uint32_t> candidates) {
    std::vector<std::uint32_t> result;
    if (candidates.size() <= 8) {
        for (std::uint32_t window : candidates)
            if (std::find(list.begin(), list.end(), window) == list.end())
                result.push_back(window);
        return result;
    }
    std::vector<std::uint32_t> sorted(list);
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t window : candidates)
        if (!std::binary_search(sorted.begin(), sorted.end(), window))
            result.push_back(window);
    return result;
}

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
    m_connection.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    m_listener = m_connection.addListener({XCB_PROPERTY_NOTIFY, XCB_REPARENT_NOTIFY},
                                          [this](const xcb_generic_event_t& event) { handleEvent(event); });
    m_burstListener = m_connection.addBurstEndListener([this] { followBurst(); });
    const std::vector<std::pair<pid_t, xcb_window_t>> firstWindows = firstWindowsByPid();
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
}

std::optional<xcb_window_t> LinuxWorkspace::firstWindowOf(pid_t pid) const {
    const std::vector<std::pair<pid_t, xcb_window_t>>& firstWindows = firstWindowsByPid();
    const auto it = std::lower_bound(firstWindows.begin(), firstWindows.end(), pid,
                                     [](const auto& entry, pid_t key) { return entry.first < key; });
    return it != firstWindows.end() && it->first == pid ? std::optional<xcb_window_t>(it->second)
                                                        : std::nullopt;
}

std::optional<xcb_window_t> LinuxWorkspace::lastWindowOf(pid_t pid) const {
    const std::optional<std::vector<std::uint32_t>>& clients = readProcessesOfClients();
    if (!clients || !m_clientsOfProcess.count(pid))
        return std::nullopt;
    const auto last = std::find_if(clients->rbegin(), clients->rend(),
                                   [&](xcb_window_t w) { return namesProcess(w, pid); });
    return last == clients->rend() ? std::nullopt : std::optional<xcb_window_t>(*last);
}

bool LinuxWorkspace::namesProcess(xcb_window_t window, pid_t pid) const {
    const auto it = m_pidOfClient.find(window);
    return it != m_pidOfClient.end() && it->second == pid;
}

bool LinuxWorkspace::isListedClient(xcb_window_t window) const {
    return m_pidOfClient.count(window) || m_clientsWithoutProcess.count(window);
}

const std::vector<std::pair<pid_t, xcb_window_t>>& LinuxWorkspace::firstWindowsByPid() const {
    const std::optional<std::vector<std::uint32_t>>& clients = readProcessesOfClients();
    if (!clients) {
        static const std::vector<std::pair<pid_t, xcb_window_t>> none;
        return none;
    }
    // Worked out once for each change of the list or of a listed window's process.
    if (!m_firstWindows)
        m_firstWindows = firstWindowsIn(*clients);
    return *m_firstWindows;
}

std::vector<std::pair<pid_t, xcb_window_t>>
LinuxWorkspace::firstWindowsIn(const std::vector<std::uint32_t>& clients) const {
    std::vector<std::pair<pid_t, xcb_window_t>> result;
    result.reserve(clients.size());
    for (std::uint32_t window : clients)
        if (const auto it = m_pidOfClient.find(window); it != m_pidOfClient.end())
            result.emplace_back(it->second, window);
    // Sorted by process, each process's windows in the list's order: its first window leads.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    result.erase(std::unique(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 result.end());
    return result;
}

const std::optional<std::vector<std::uint32_t>>& LinuxWorkspace::readProcessesOfClients() const {
    return readProcessesOf(clientList());
}

const std::optional<std::vector<std::uint32_t>>&
LinuxWorkspace::readProcessesOf(const std::optional<std::vector<std::uint32_t>>& clients) const {
    if (!clients)
        return clients;
    followListChange(*clients);
    askProcessesOfNewClients();
    return clients;
}

void LinuxWorkspace::followListChange(const std::vector<std::uint32_t>& clients) const {
    // A window manager adds and takes out a few windows at a time: only the stretch between the start and the
    // end the two lists share holds windows that came or left.
    const std::vector<std::uint32_t>& before = m_processedClients;
    auto [left, came] = std::mismatch(before.begin(), before.end(), clients.begin(), clients.end());
    if (left == before.end() && came == clients.end())
        return;
    auto leftEnd = before.end();
    auto cameEnd = clients.end();
    while (leftEnd != left && cameEnd != came && *std::prev(leftEnd) == *std::prev(cameEnd)) {
        --leftEnd;
        --cameEnd;
    }
    for (; came != cameEnd; ++came)
        if (!isListedClient(*came))
            m_clientsToAsk.push_back(*came);
    const std::vector<std::uint32_t> gone =
        windowsNotIn(clients, std::span<const std::uint32_t>(left, leftEnd));
    for (xcb_window_t window : gone)
        forgetClient(window);
    m_processedClients = clients;
    m_firstWindows.reset();
}

void LinuxWorkspace::askProcessesOfNewClients() const {
    // Windows new to the list, and those that named another process, are asked all in one round trip; one
    // that names none is not asked again while listed.
    if (m_clientsToAsk.empty())
        return;
    // A window may have come twice: a list naming it twice, or one that came and named another process.
    std::sort(m_clientsToAsk.begin(), m_clientsToAsk.end());
    m_clientsToAsk.erase(std::unique(m_clientsToAsk.begin(), m_clientsToAsk.end()), m_clientsToAsk.end());
    const XConnection& x = m_connection;
    std::vector<xcb_get_property_cookie_t> asked;
    asked.reserve(m_clientsToAsk.size());
    for (xcb_window_t window : m_clientsToAsk) {
        const auto ahead = std::find_if(m_processesAskedAhead.begin(), m_processesAskedAhead.end(),
                                        [&](const auto& entry) { return entry.first == window; });
        if (ahead == m_processesAskedAhead.end()) {
            asked.push_back(x.requestProperty(window, m_pidAtom, XCB_ATOM_CARDINAL, 1));
            continue;
        }
        asked.push_back(ahead->second);
        m_processesAskedAhead.erase(ahead);
    }
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto pid = xproperty::firstCardinal(xproperty::propertyReply(x.raw(), asked[i]).get());
        if (pid)
            notePidOf(m_clientsToAsk[i], pid_t(*pid));
        else
            m_clientsWithoutProcess.insert(m_clientsToAsk[i]);
    }
    m_clientsToAsk.clear();
}

void LinuxWorkspace::forgetClient(xcb_window_t window) const {
    if (m_lastFront && m_lastFront->window == window)
        m_lastFront.reset();
    forgetPidOf(window);
    m_clientsWithoutProcess.erase(window);
    std::erase(m_clientsToAsk, window);
}

void LinuxWorkspace::notePidOf(xcb_window_t window, pid_t pid) const {
    forgetPidOf(window);
    m_firstWindows.reset();
    m_pidOfClient[window] = pid;
    if (++m_clientsOfProcess[pid] == 1)
        m_processesChanged = true;
}

void LinuxWorkspace::forgetPidOf(xcb_window_t window) const {
    const auto it = m_pidOfClient.find(window);
    if (it == m_pidOfClient.end())
        return;
    m_firstWindows.reset();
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

xcb_get_property_cookie_t LinuxWorkspace::requestActiveWindow() const {
    return m_connection.requestProperty(m_connection.root(), m_activeWindowAtom, XCB_ATOM_WINDOW, 1);
}

std::optional<std::pair<xcb_window_t, pid_t>> LinuxWorkspace::activeWindowProcess() const {
    if (!m_connection.isConnected())
        return std::nullopt;
    return activeWindowProcess(requestActiveWindow());
}

std::optional<std::pair<xcb_window_t, pid_t>>
LinuxWorkspace::activeWindowProcess(xcb_get_property_cookie_t asked) const {
    const XConnection& x = m_connection;
    const auto active = xproperty::windows(xproperty::propertyReply(x.raw(), asked).get());
    if (!active || active->empty() || (*active)[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t window = (*active)[0];
    // A listed client's process is known already.
    if (const auto known = m_pidOfClient.find(window); known != m_pidOfClient.end())
        return std::make_pair(window, known->second);
    if (m_clientsWithoutProcess.count(window))
        return std::nullopt;
    const auto pid = x.cardinals(window, m_pidAtom, XCB_ATOM_CARDINAL);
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
    if (m_appsListChanged && firstWindowsByPid() != m_appsFirstWindows)
        return false;
    m_appsListChanged = false;
    return true;
}

void LinuxWorkspace::noteRenamed(const xcb_property_notify_event_t& property) const {
    // An app is described from its first window alone: only the app whose first window it is changes. A
    // listed client naming another process may become its app's first window, or make another one first.
    if (forgetDescriptionBy(property.window))
        m_appsAnswer.reset();
    else if (property.atom == m_pidAtom && isListedClient(property.window))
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
    const std::vector<std::pair<pid_t, xcb_window_t>> firstWindows = firstWindowsByPid();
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
    const std::optional<xcb_window_t> first = firstWindowOf(pid);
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
        if (firstWindowOf(pid) != kept.firstWindow)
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
        noteTakenOn(reinterpret_cast<const xcb_reparent_notify_event_t&>(event));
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

void LinuxWorkspace::noteTakenOn(const xcb_reparent_notify_event_t& reparented) {
    // A window moved from the root into a frame is one the window manager takes on: the client list is about
    // to hold it. Windows taken on in numbers without a change of the list are asked for once listed.
    constexpr std::size_t mostAskedAhead = 64;
    if (reparented.event == m_connection.root() && reparented.parent != m_connection.root() &&
        !reparented.override_redirect && m_takenOn.size() < mostAskedAhead)
        m_takenOn.push_back(reparented.window);
}

void LinuxWorkspace::noteWindowPropertyChange(const xcb_property_notify_event_t& property) {
    if (property.atom != XCB_ATOM_WM_CLASS && property.atom != m_pidAtom)
        return;
    if (m_lastFront && m_lastFront->window == property.window)
        m_lastFront.reset();
    // Answers of `app` are read from listed clients alone; a window the window manager keeps for itself
    // (its check window renames its class often) changes none.
    const bool listed = isListedClient(property.window);
    if (listed)
        m_appAnswers.clear();
    noteRenamed(property);
    if (property.atom == m_pidAtom && listed) {
        forgetPidOf(property.window);
        m_clientsWithoutProcess.erase(property.window);
        m_clientsToAsk.push_back(property.window);
    }
}

void LinuxWorkspace::noteRootPropertyChange(const xcb_property_notify_event_t& property) {
    // The client list and the active window may change many times in one burst (a window manager taking
    // on a new window sets both); each is read once when the burst has been seen.
    if (property.atom == m_clientListAtom) {
        ++m_clientListChanges;
        m_appsListChanged = true;
        if (changesTheKeptClientList(reinterpret_cast<const xcb_generic_event_t&>(property)))
            m_clientListKnown = false;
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
    // The window in front is asked for before the client list is waited for: both come in one round trip.
    std::optional<xcb_get_property_cookie_t> activeAsked;
    if (std::exchange(m_activeWindowChanged, false))
        activeAsked = requestActiveWindow();
    if (std::exchange(m_clientListChanged, false)) {
        askProcessesOfTakenOn();
        tellLaunchesAndQuits();
        discardProcessesAskedAhead();
    }
    if (activeAsked)
        tellActivation(*activeAsked);
}

void LinuxWorkspace::askProcessesOfTakenOn() {
    // Asked before the list is read, the answers come with it; those of windows the list does not hold anew
    // are let go unread.
    for (xcb_window_t window : m_takenOn)
        m_processesAskedAhead.emplace_back(window,
                                           m_connection.requestProperty(window, m_pidAtom, XCB_ATOM_CARDINAL, 1));
    m_takenOn.clear();
}

void LinuxWorkspace::discardProcessesAskedAhead() {
    for (const auto& [window, cookie] : m_processesAskedAhead)
        xcb_discard_reply(m_connection.raw(), cookie.sequence);
    m_processesAskedAhead.clear();
}

void LinuxWorkspace::tellLaunchesAndQuits() {
    // The apps known before are kept as they were described; only processes new to the list are described.
    // Both go by process, so one walk over the two finds the launches and the quits.
    // The list read for an earlier telling, when no change came after it, tells nothing new.
    const std::optional<std::vector<std::uint32_t>>& clients = clientList();
    if (m_clientListKnown && m_launchesToldFrom == m_clientListReadAs)
        return;
    if (m_clientListKnown)
        m_launchesToldFrom = m_clientListReadAs;
    // Windows of processes listed before, or naming none, came or went: no app did. Telling so needs no
    // walk over every listed window. Without a client list every app is gone, and the next list is looked
    // at whole.
    const bool listed = readProcessesOf(clients).has_value();
    if (!std::exchange(m_processesChanged, !listed) && listed && !m_processesUndescribed)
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

void LinuxWorkspace::tellActivation(xcb_get_property_cookie_t activeAsked) {
    // Another window of the app in front is no change: the app is not described again while it runs.
    const auto active = activeWindowProcess(activeAsked);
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
    const std::optional<xcb_window_t> last = lastWindowOf(pid);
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
