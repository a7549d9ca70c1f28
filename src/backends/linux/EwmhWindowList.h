#pragma once

#include "backends/linux/AnswerMark.h"
#include "backends/linux/CompositeWindowCapture.h"
#include "backends/linux/XConnection.h"
#include "platform/WindowList.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <unistd.h>

namespace nokto {

struct PendingRecord;

// The window property that carries one of our panels' level, so our windows show their level in the list.
inline constexpr const char* panelLevelProperty = "_NOKTO_PANEL_LEVEL";

// The windows of the X session, front to back, as loosely typed records.
//
// With a window manager the clients come from the EWMH client list and are ordered by their frames' true
// stacking among the root's children, with override-redirect windows (menus, tool tips, our panels) in
// their place. Without one, the root's viewable children are the windows. Bounds are each window as the
// user sees it, in window-server coordinates: the client with its window manager's frame (title bar and
// borders), without the shadow of a client that draws its own decorations.
//
// Layers, from the window's EWMH type and state:
//   desktop                                   left out
//   dock                                      20 (dock)
//   menu, drop-down, pop-up, tool tip, combo,
//   notification, override-redirect untyped   101 (pop-up menu)
//   dialog, utility, toolbar                  8 (panel)
//   normal with the "above" state             3 (floating)
//   anything else                             0 (normal)
//   our own panels                            their level
//
// Reading the list costs a handful of round trips and a dozen requests per window, and the black asks for it
// many times a second; so the last list is kept, and only what an event says may have changed is read
// again: the stacking after windows were created, mapped, restacked, reparented or destroyed below the
// root, or a property of the root the list reads changed; a window's record after its client, its frame or
// a window between the two changed (moved, resized, mapped, reparented, a property the record reads).
// Reading the stacking again asks only the root's children new to it for their kind (the server tells of
// every later mapping), only new clients for their place in the tree, and the window manager's check only
// after it changed: two round trips, however many windows there are.
class EwmhWindowList final : public WindowList {
public:
    explicit EwmhWindowList(XConnection& connection);
    ~EwmhWindowList() override;

    Value onScreenWindows() override;
    // The list as the server has it now, for keeping our panels in order: nothing of it waits for a later rest,
    // as `onScreenWindows` may let it while the notices are paced.
    Value currentWindows();
    Value windowRecord(std::uint32_t windowNumber) override;
    // Counts the changes the server's events told of; none while a part of the kept list awaits a new read.
    std::optional<std::uint64_t> changeCount() override;
    // Counts the changes that are not a client's own record changing where it stands: a window moved,
    // resized or retitled in its place leaves it.
    std::optional<std::uint64_t> stackingChangeCount() override;
    void observeChanges(std::function<void(WindowListChange)> observer) override {
        m_changesObserver = std::move(observer);
    }
    // The client window's own pixels, covered parts included, with or without a compositing manager
    // (`CompositeWindowCapture`). X11 has no capture permission and no HDR: always allowed, never HDR.
    std::optional<WindowImage> windowImage(std::uint32_t windowNumber, const WindowRect& area) override;
    // Hit test by the windows' input shapes: a window whose input region leaves the point out lets it pass.
    // Inside the client, the client's own input region decides; its frame's title bar and borders take the point.
    std::optional<std::uint32_t> windowNumberAt(WindowPoint point, std::uint32_t below) override;
    int restackAbove(std::uint32_t windowNumber) override;
    int restackBelow(std::uint32_t windowNumber) override;

    // Our own panels changed (mapped, moved, restacked, a property set): the kept list is read again, as the
    // server's report of the change may still be on its way.
    void ownWindowsChanged();
    // One of our panels was restacked above or below a sibling, or to the top or the bottom without one:
    // the records stand, and the kept stacking takes the move.
    void ownWindowRestacked(xcb_window_t window, std::optional<xcb_window_t> sibling, bool above);
    // Told once, after the next read of the list that is not the kept list handed out again: work that
    // needs a fresh list can take that one instead of reading its own.
    void afterNextRead(std::function<void()> told) { m_afterNextRead = std::move(told); }
    // The windows of the last list read, front to back, with their layers: what keeping our panels in order
    // needs, without looking into every record each time.
    struct LayeredWindow {
        std::uint32_t number = 0;
        int layer = 0;
    };
    const std::vector<LayeredWindow>& layeredWindows() const { return m_layered; }
    // The top-level window of a client of the last list read (its frame, or itself); none for another window.
    std::optional<std::uint32_t> listedTopLevelOf(std::uint32_t client) const;
    // Whether the server's notice of a child of the root configured may tell of a restack: unless it came
    // after the stacking was last read and names the sibling below the window as that read has it (a window
    // moved or resized in its place).
    bool mayHaveRestacked(const xcb_generic_event_t& configureNotify) const;

private:
    // Windows looked up by window, built whole at each read of the stacking and kept sorted: one allocation
    // where a hash table takes one per window, and a look-up in a few comparisons.
    class WindowTable {
    public:
        // A window given twice keeps its last entry, as a map written in that order would.
        void assign(std::vector<std::pair<xcb_window_t, xcb_window_t>> entries) {
            std::reverse(entries.begin(), entries.end());
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            entries.erase(std::unique(entries.begin(), entries.end(),
                                      [](const auto& a, const auto& b) { return a.first == b.first; }),
                          entries.end());
            m_entries = std::move(entries);
        }
        std::optional<xcb_window_t> find(xcb_window_t window) const {
            const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), window,
                                             [](const auto& entry, xcb_window_t w) { return entry.first < w; });
            if (it == m_entries.end() || it->first != window)
                return std::nullopt;
            return it->second;
        }
        bool contains(xcb_window_t window) const { return find(window).has_value(); }
        std::size_t size() const { return m_entries.size(); }

    private:
        std::vector<std::pair<xcb_window_t, xcb_window_t>> m_entries;
    };

    // One window of the list as the stacking shows it: the client, the top-level window that holds it.
    struct ListedWindow {
        xcb_window_t client = 0;
        xcb_window_t frame = 0;
        bool overrideRedirect = false;
    };
    // A client's last record (none for a window the list leaves out), with what it was read for.
    struct KeptRecord {
        xcb_window_t frame = 0;
        bool overrideRedirect = false;
        std::optional<Value> record;
        std::optional<LayeredWindow> layered; // the record's number and layer, where it has a number
        std::uint32_t readAs = 0;             // the sequence number of the record's first request
    };

    // What the stacking needs of a child of the root: kept from its first read, then followed from the
    // server's notices of its mapping. Its class never changes, and this connection's event mask on it
    // only where this list watches it (our panels set theirs when made).
    struct Geometry {
        std::int16_t x = 0, y = 0;
        std::uint16_t width = 0, height = 0, border = 0;
        bool operator==(const Geometry&) const = default;
    };
    struct RootChild {
        bool inputOutput = false;
        bool overrideRedirect = false;
        bool mapped = false;
        std::uint32_t ourEventMask = 0;
        std::optional<Geometry> geometry; // as the last configure notice told it
        bool watched = false;             // its changes are told to us from now on
    };

    // Notes what an event changed in the list and tells the observer when it did.
    void noteChange(const xcb_generic_event_t& event);
    void noteUndispatchedChanges();
    void noteListChange(const xcb_generic_event_t& event);
    void noteStackingChange();
    void followRootChild(const xcb_generic_event_t& event);
    bool keepsItsPlace(const xcb_configure_notify_event_t& configure) const;
    bool windowManagerRunning();
    // A client's record goes stale when an event about its window came after the record was read.
    void markStale(xcb_window_t window, const xcb_generic_event_t& event);
    // Marks the stacking stale unless it was read after the server sent the event.
    void markStructureStale(const xcb_generic_event_t& event);
    bool keepsItsGeometry(const xcb_configure_notify_event_t& configure);
    bool readStructure();
    // Each client's top-level window, walked up only where not known (the windows between the two are kept
    // in the client's ancestry); the table goes from top-level window to client.
    WindowTable topLevelsOf(const std::optional<std::vector<std::uint32_t>>& clients, const WindowTable& rootChildren);
    void forgetAncestry(xcb_window_t window);
    Value assembleList();
    int restack(std::uint32_t windowNumber, std::uint32_t stackMode);
    // Whether a client takes a point its top-level window holds: on the frame's decorations it does; inside
    // the client, where the client's input region holds the point outside the shadow it may draw.
    bool clientTakesPoint(xcb_window_t client, RootPoint point);
    void watch(xcb_window_t window, std::uint32_t currentMask);
    // Notes a window listed: the windows that make it up, for its events, and watches the ones not watched.
    // Tells whether the client's place in the tree below its frame is kept.
    bool noteListed(const ListedWindow& listed, RootChild& state,
                    std::vector<std::pair<xcb_window_t, xcb_window_t>>& clientOf);
    // Reads the records of the clients given, all in one round trip, and keeps them.
    void readRecords(std::vector<PendingRecord>& pending);

    // Reads sent ahead: once the events of a burst are noted, and at the start of a read for what the events
    // it took in ask, all in one go. The read takes their answers, come meanwhile, instead of waiting for one
    // round trip after another. Each is let go when a change comes after it.
    struct StructureAhead {
        xcb_query_tree_cookie_t tree{};
        std::optional<xcb_get_property_cookie_t> clients; // with a window manager running
        bool overtaken = false;                           // a change came after it (paced only)
    };
    void askAhead();
    void noteTakenOn(const xcb_generic_event_t& reparentNotify);
    void askRecordAhead(xcb_window_t client, xcb_window_t frame, bool overrideRedirect);
    // The stacking goes stale; a read asked ahead is let go unless the event came before it (none: always).
    void structureChanged(const xcb_generic_event_t* event);
    void dropStructureAhead();
    void dropAttributeAhead(xcb_window_t child);
    void dropRecordAhead(xcb_window_t client);
    // Lets go the reads asked ahead of a window the event tells of a change of, sent before it.
    void dropAheadOf(xcb_window_t window, const xcb_generic_event_t& event);
    // Takes the attributes asked ahead of a child of the root (none when not asked), letting the others go.
    std::optional<xcb_get_window_attributes_cookie_t> takeAttributesAhead(xcb_window_t child);
    std::optional<PendingRecord> takeRecordAhead(const PendingRecord& wanted);
    void dropAttributesAhead();
    void dropRecordsAhead();
    void dropAllAhead();

    // While the notices are paced, a read between two rests takes the answers asked ahead even where a notice
    // taken in since told of a later change: on a desktop that keeps changing it never waits. What such a
    // read left out is owed: asked for again as soon as the events are handed out, and told as a change then,
    // so the next look takes it in.
    bool takesOvertakenAnswer(std::uint32_t lastSequence);
    void owe();
    bool owesRead() const { return m_structureOwed || !m_owedRootChildren.empty() || !m_owedRecords.empty(); }
    void settleOwed();
    void settleOwedNow();
    void dropOvertakenAhead();

    XConnection& m_connection;
    CompositeWindowCapture m_capture{m_connection};
    SubscriptionId m_listener = 0;
    std::optional<Value> m_list;
    std::vector<LayeredWindow> m_layered; // as m_list
    std::unordered_set<xcb_atom_t> m_readProperties; // the properties the list is read from
    // The stacking, read again after windows were created, mapped, restacked, reparented or destroyed;
    // each record, read again after its own window (client, frame or one between) changed.
    std::vector<ListedWindow> m_structure;
    std::vector<xcb_window_t> m_rootChildren; // bottom to top, as last read
    bool m_structureStale = true;
    // The sequence number of the tree request of the last read of the stacking: an event the server sent
    // before it told of a change the read took in (the root's children and the client list; not what is
    // followed from events, their mapping and each client's place in the tree).
    std::optional<std::uint32_t> m_structureReadAs;
    bool m_orderChanged = false; // the kept stacking took one of our own restacks: the list is put together again
    bool m_ownWindowsChanged = false; // our panels changed since the last read: the next one is not put off
    std::unordered_map<xcb_window_t, KeptRecord> m_kept;           // by client
    WindowTable m_clientOf;                                        // listed clients, their frames and holders
    std::unordered_set<xcb_window_t> m_staleRecords;               // clients
    std::unordered_set<xcb_window_t> m_watched; // windows whose changes we are told of
    // Where each listed client hangs in the tree: its top-level window and the windows between the two.
    struct Ancestry {
        xcb_window_t topLevel = 0;
        std::vector<xcb_window_t> holders;
        bool watched = false; // the client and the holders tell us of their changes from now on
    };
    std::unordered_map<xcb_window_t, Ancestry> m_ancestry; // by client
    std::unordered_set<xcb_window_t> m_goneClients;        // listed still, but found destroyed
    std::unordered_set<xcb_window_t> m_goneRootChildren;   // destroyed since the last tree read
    std::uint64_t m_notedThrough = 0;           // the ordinal of the last event noted (`XConnection::eventOrdinal`)
    std::uint64_t m_changes = 0;                // raised with every change noted
    std::uint64_t m_stackingChanges = 0;        // raised with every change noted but a record's own
    std::function<void(WindowListChange)> m_changesObserver; // told each time m_changes grows
    std::function<void()> m_afterNextRead;
    std::unordered_map<xcb_window_t, RootChild> m_rootChildState;
    std::optional<StructureAhead> m_structureAhead;
    std::unordered_map<xcb_window_t, xcb_get_window_attributes_cookie_t> m_attributesAhead; // children made
    std::unordered_map<xcb_window_t, PendingRecord> m_recordsAhead;                         // by client
    std::vector<xcb_window_t> m_madeRootChildren; // since the last ask ahead
    // Clients the window manager moved into a child of the root since the last ask ahead, with that child.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> m_takenOn;
    SubscriptionId m_askAheadListener = 0;
    SubscriptionId m_burstEndListener = 0;
    AnswerMark m_answerMark;
    std::unordered_set<xcb_window_t> m_attributesOvertaken; // root children
    std::unordered_set<xcb_window_t> m_recordsOvertaken;    // clients
    bool m_structureOwed = false;
    bool m_readingCurrent = false; // in `currentWindows`
    std::vector<xcb_window_t> m_owedRootChildren; // read from overtaken attributes
    std::vector<xcb_window_t> m_owedRecords;      // clients read from overtaken records
    // Whether a window manager runs, as last read; read again when the root names another check window or
    // the named one is destroyed.
    std::optional<bool> m_windowManagerRuns;
    xcb_window_t m_checkWindow = XCB_WINDOW_NONE;
};

} // namespace nokto
