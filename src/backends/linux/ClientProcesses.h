#pragma once

#include "backends/linux/PropertyAsk.h"
#include "backends/linux/XConnection.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nokto {

// The root's client list (`_NET_CLIENT_LIST`) and the process each listed window names (`_NET_WM_PID`).
// The list is read again only once the root tells of its change, and a window's process only when the window
// is new to the list or names another process since: under window churn each new window costs at most one
// round trip, none when the window manager took it on before the list was read.
class ClientProcesses {
public:
    explicit ClientProcesses(XConnection& connection);

    xcb_atom_t clientListAtom() const { return m_clientListAtom; }
    xcb_atom_t pidAtom() const { return m_pidAtom; }

    // The client list as last read, kept until the root tells of a change; none without a connection.
    const std::optional<std::vector<std::uint32_t>>& clientList();
    // A change of the list waits to be handed out: its read and the processes of the windows taken on are sent
    // now, to be taken in when the list is next needed, with no wait of their own.
    void askListAhead();
    // While the notices are paced, a read takes the list asked ahead even where a change told since overtook
    // it, and keeps it until the events are handed out: then, outside a rest, this tells that the list is to
    // be read again.
    bool settleOwedList();
    // Whether the list is known or its read asked ahead has been answered: reading it needs no wait.
    bool listAnswered() { return m_clientListKnown || m_listAsked.answered(); }
    // Whether the kept list stands, and the sequence number of the request that read it.
    bool listKnown() const { return m_clientListKnown; }
    std::uint32_t listReadAs() const { return m_clientListReadAs; }
    // The processes of the list as kept (without looking for a change of it first), each listed window's
    // process read where it is not known yet.
    const std::optional<std::vector<std::uint32_t>>& readProcessesOfKeptList();

    // Each process with client windows and its first window, by process.
    const std::vector<std::pair<pid_t, xcb_window_t>>& firstWindowsByPid();
    // The process's first and last client windows in the list's order; none when it has no client window.
    std::optional<xcb_window_t> firstWindowOf(pid_t pid);
    std::optional<xcb_window_t> lastWindowOf(pid_t pid);
    bool isListed(xcb_window_t window) const;
    // The process a listed window was read to name; none when unknown or unlisted.
    std::optional<pid_t> processOf(xcb_window_t window) const;
    // A listed window read to name no process.
    bool namesNoProcess(xcb_window_t window) const { return m_clientsWithoutProcess.count(window) > 0; }

    // Whether a process came to the list or left it since this was last asked; `listed` says whether a list
    // was read, and without one the next list is looked at whole.
    bool takeProcessesChanged(bool listed) { return std::exchange(m_processesChanged, !listed); }
    // Called with each window that leaves the list.
    void onClientGone(std::function<void(xcb_window_t)> gone) { m_clientGone = std::move(gone); }

    // Notices from the event loop.
    bool changesTheKeptList(const xcb_generic_event_t& event) const;
    void noteListChange(const xcb_generic_event_t& event);
    void noteProcessRenamed(xcb_window_t window);
    void noteTakenOn(const xcb_reparent_notify_event_t& reparented);
    // Around a read of a changed list: the processes of the windows taken on are asked for first, so their
    // answers come with the list; those the list does not hold anew are let go unread after.
    void askProcessesOfTakenOn();
    void discardProcessesAskedAhead();

private:
    // The client list, each listed window's process read where it is not known yet.
    const std::optional<std::vector<std::uint32_t>>& readProcesses();
    std::vector<std::pair<pid_t, xcb_window_t>> firstWindowsIn(const std::vector<std::uint32_t>& clients) const;
    bool namesProcess(xcb_window_t window, pid_t pid) const;
    // Notes the windows that came to the list since it was last looked at, to be asked for their process, and
    // forgets those that left it.
    void followListChange(const std::vector<std::uint32_t>& clients);
    void askProcessesOfNewClients();
    void forgetClient(xcb_window_t window);
    void notePidOf(xcb_window_t window, pid_t pid);
    void forgetPidOf(xcb_window_t window);

    XConnection& m_connection;
    xcb_atom_t m_clientListAtom = XCB_ATOM_NONE, m_pidAtom = XCB_ATOM_NONE;
    std::function<void(xcb_window_t)> m_clientGone;
    // Each listed client's process as read: a window names it before it maps and keeps it while listed; one
    // seen to rename it is read again.
    std::unordered_map<xcb_window_t, pid_t> m_pidOfClient;
    std::unordered_set<xcb_window_t> m_clientsWithoutProcess; // listed, naming none when read
    // How many of the clients read name each process, kept with `m_pidOfClient`; and whether a process came
    // to the list or left it since that was last asked.
    std::unordered_map<pid_t, int> m_clientsOfProcess;
    bool m_processesChanged = true;
    // The list those maps were last brought up to date with, and the listed windows whose process is to be
    // read (new to it, or naming another process since).
    std::vector<std::uint32_t> m_processedClients;
    std::vector<xcb_window_t> m_clientsToAsk;
    // Windows the window manager took on (moved into its frames) since the client list last changed. Their
    // process is asked for just before the list is read, so a window that the list then holds anew costs no
    // round trip of its own.
    std::vector<xcb_window_t> m_takenOn;
    std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> m_processesAskedAhead;
    // The list's read sent ahead (`askListAhead`), let go once a change comes after it.
    PropertyAsk m_listAsked;
    bool m_listOvertaken = false; // paced, a change came after the read asked ahead
    bool m_listOwed = false;      // the kept list was read from an overtaken answer
    void askList();
    void keepList(XReply<xcb_get_property_reply_t> answer, std::uint32_t readAs);
    // Forgets the kept list, or lets the read asked ahead go, when the event tells of a change after them.
    void noteListEvent(const xcb_generic_event_t& event);
    // Each process's first window, worked out from the list and the maps until either changes.
    std::optional<std::vector<std::pair<pid_t, xcb_window_t>>> m_firstWindows;
    // The client list as last read, kept until the root tells of its change.
    std::optional<std::vector<std::uint32_t>> m_clientList;
    bool m_clientListKnown = false;
    // The sequence number of the request that read the kept client list: a change the server told of before
    // reading it is in the list already.
    std::uint32_t m_clientListReadAs = 0;
};

} // namespace nokto
