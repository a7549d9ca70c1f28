#include "backends/linux/ClientProcesses.h"

#include "backends/linux/XEventOrder.h"
#include "backends/linux/XPropertyValues.h"
#include "backends/linux/XReply.h"

#include <algorithm>
#include <span>

namespace nokto {

namespace {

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

ClientProcesses::ClientProcesses(XConnection& connection) : m_connection(connection) {
    if (!m_connection.isConnected())
        return;
    m_clientListAtom = m_connection.atom("_NET_CLIENT_LIST");
    m_pidAtom = m_connection.atom("_NET_WM_PID");
}

std::optional<xcb_window_t> ClientProcesses::firstWindowOf(pid_t pid) {
    const std::vector<std::pair<pid_t, xcb_window_t>>& firstWindows = firstWindowsByPid();
    const auto it = std::lower_bound(firstWindows.begin(), firstWindows.end(), pid,
                                     [](const auto& entry, pid_t key) { return entry.first < key; });
    return it != firstWindows.end() && it->first == pid ? std::optional<xcb_window_t>(it->second)
                                                        : std::nullopt;
}

std::optional<xcb_window_t> ClientProcesses::lastWindowOf(pid_t pid) {
    const std::optional<std::vector<std::uint32_t>>& clients = readProcesses();
    if (!clients || !m_clientsOfProcess.count(pid))
        return std::nullopt;
    const auto last = std::find_if(clients->rbegin(), clients->rend(),
                                   [&](xcb_window_t w) { return namesProcess(w, pid); });
    return last == clients->rend() ? std::nullopt : std::optional<xcb_window_t>(*last);
}

bool ClientProcesses::namesProcess(xcb_window_t window, pid_t pid) const {
    const auto it = m_pidOfClient.find(window);
    return it != m_pidOfClient.end() && it->second == pid;
}

bool ClientProcesses::isListed(xcb_window_t window) const {
    return m_pidOfClient.count(window) || m_clientsWithoutProcess.count(window);
}

std::optional<pid_t> ClientProcesses::processOf(xcb_window_t window) const {
    const auto it = m_pidOfClient.find(window);
    return it != m_pidOfClient.end() ? std::optional<pid_t>(it->second) : std::nullopt;
}

const std::vector<std::pair<pid_t, xcb_window_t>>& ClientProcesses::firstWindowsByPid() {
    const std::optional<std::vector<std::uint32_t>>& clients = readProcesses();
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
ClientProcesses::firstWindowsIn(const std::vector<std::uint32_t>& clients) const {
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

const std::optional<std::vector<std::uint32_t>>& ClientProcesses::readProcesses() {
    clientList();
    return readProcessesOfKeptList();
}

const std::optional<std::vector<std::uint32_t>>& ClientProcesses::readProcessesOfKeptList() {
    if (!m_clientList)
        return m_clientList;
    followListChange(*m_clientList);
    askProcessesOfNewClients();
    return m_clientList;
}

void ClientProcesses::followListChange(const std::vector<std::uint32_t>& clients) {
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
        if (!isListed(*came))
            m_clientsToAsk.push_back(*came);
    const std::vector<std::uint32_t> gone =
        windowsNotIn(clients, std::span<const std::uint32_t>(left, leftEnd));
    for (xcb_window_t window : gone)
        forgetClient(window);
    m_processedClients = clients;
    m_firstWindows.reset();
}

void ClientProcesses::askProcessesOfNewClients() {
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

void ClientProcesses::forgetClient(xcb_window_t window) {
    if (m_clientGone)
        m_clientGone(window);
    forgetPidOf(window);
    m_clientsWithoutProcess.erase(window);
    std::erase(m_clientsToAsk, window);
}

void ClientProcesses::notePidOf(xcb_window_t window, pid_t pid) {
    forgetPidOf(window);
    m_firstWindows.reset();
    m_pidOfClient[window] = pid;
    if (++m_clientsOfProcess[pid] == 1)
        m_processesChanged = true;
}

void ClientProcesses::forgetPidOf(xcb_window_t window) {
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

void ClientProcesses::noteProcessRenamed(xcb_window_t window) {
    forgetPidOf(window);
    m_clientsWithoutProcess.erase(window);
    m_clientsToAsk.push_back(window);
}

const std::optional<std::vector<std::uint32_t>>& ClientProcesses::clientList() {
    // Read from an answer that later notices overtook: kept as read until those are handed out.
    if (m_listOwed)
        return m_clientList;
    // Kept until the root tells of a change, one the server sent since the event loop last ran included.
    if (m_clientListKnown || m_listAsked.pending())
        m_connection.anyUndispatched([&](const xcb_generic_event_t& event) {
            noteListEvent(event);
            return false;
        });
    if (!m_clientListKnown) {
        m_clientList.reset();
        if (!m_connection.isConnected())
            return m_clientList;
        // Paced, an answer come is taken though a later change overtook it; that change is owed.
        if (std::exchange(m_listOvertaken, false)) {
            if (m_connection.noticesPaced() && m_listAsked.answered())
                m_listOwed = true;
            else
                m_listAsked.discard();
        }
        if (!m_listAsked.pending())
            askList();
        const std::uint32_t readAs = m_listAsked.sequence();
        keepList(m_listAsked.take(), readAs);
        if (m_listOwed)
            m_connection.followUpAfterRest();
    }
    return m_clientList;
}

bool ClientProcesses::settleOwedList() {
    if (!m_listOwed)
        return false;
    if (m_connection.resting()) {
        m_connection.followUpAfterRest();
        return false;
    }
    m_listOwed = false;
    m_clientListKnown = false;
    return true;
}

void ClientProcesses::askListAhead() {
    if (std::exchange(m_listOvertaken, false))
        m_listAsked.discard();
    if (m_clientListKnown || m_listAsked.pending() || !m_connection.isConnected())
        return;
    askList();
    askProcessesOfTakenOn();
}

void ClientProcesses::askList() {
    m_listAsked = PropertyAsk(m_connection.raw(),
                              m_connection.requestProperty(m_connection.root(), m_clientListAtom, XCB_ATOM_WINDOW));
}

void ClientProcesses::keepList(XReply<xcb_get_property_reply_t> answer, std::uint32_t readAs) {
    m_clientListKnown = true;
    m_clientListReadAs = readAs;
    m_clientList = xproperty::windows(answer.get());
}

bool ClientProcesses::changesTheKeptList(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return property.window == m_connection.root() && property.atom == m_clientListAtom &&
           !(m_clientListKnown && sentBeforeRequest(event, m_clientListReadAs));
}

void ClientProcesses::noteListEvent(const xcb_generic_event_t& event) {
    if (!changesTheKeptList(event))
        return;
    m_clientListKnown = false;
    if (m_listAsked.pending() && !sentBeforeRequest(event, m_listAsked.sequence())) {
        if (m_connection.noticesPaced())
            m_listOvertaken = true;
        else
            m_listAsked.discard();
    }
}

void ClientProcesses::noteListChange(const xcb_generic_event_t& event) { noteListEvent(event); }

void ClientProcesses::noteTakenOn(const xcb_reparent_notify_event_t& reparented) {
    // A window moved from the root into a frame is one the window manager takes on: the client list is about
    // to hold it. Windows taken on in numbers without a change of the list are asked for once listed.
    constexpr std::size_t mostAskedAhead = 64;
    // Seen ahead of its dispatch, a window is noted once.
    if (reparented.event == m_connection.root() && reparented.parent != m_connection.root() &&
        !reparented.override_redirect && m_takenOn.size() < mostAskedAhead &&
        std::find(m_takenOn.begin(), m_takenOn.end(), reparented.window) == m_takenOn.end())
        m_takenOn.push_back(reparented.window);
}

void ClientProcesses::askProcessesOfTakenOn() {
    for (xcb_window_t window : m_takenOn)
        m_processesAskedAhead.emplace_back(window,
                                           m_connection.requestProperty(window, m_pidAtom, XCB_ATOM_CARDINAL, 1));
    m_takenOn.clear();
}

void ClientProcesses::discardProcessesAskedAhead() {
    for (const auto& [window, cookie] : m_processesAskedAhead)
        xcb_discard_reply(m_connection.raw(), cookie.sequence);
    m_processesAskedAhead.clear();
}

} // namespace nokto
