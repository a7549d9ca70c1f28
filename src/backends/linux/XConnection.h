#pragma once

#include "platform/Geometry.h"
#include "platform/Subscribers.h"

#include <QObject>
#include <xcb/xcb.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace nokto {

// X root-window coordinates: origin at the root's top-left corner, y grows downwards. Only the backend
// sees them; they become ours through the conversions of `XConnection`.
struct RootCoordinates {};
using RootPoint = BasicPoint<RootCoordinates>;
using RootRect = BasicRect<RootCoordinates>;

// Where the first screen sits in the root window. The root's origin need not be the first screen's corner,
// so every conversion between X coordinates and ours goes through this.
struct RootGeometry {
    double originX = 0;     // the first screen's top-left corner in root coordinates
    double originY = 0;
    double firstHeight = 0; // the first screen's height
};

// The kinds of event a listener of the connection is handed, by response type without its "sent" bit: core
// events, and extension events by their code (the extension's first event code plus the event's number).
class XEventKinds {
public:
    XEventKinds() = default;
    XEventKinds(std::initializer_list<std::uint8_t> kinds) {
        for (std::uint8_t kind : kinds)
            add(kind);
    }
    static XEventKinds every() {
        XEventKinds kinds;
        kinds.m_kinds.set();
        return kinds;
    }
    XEventKinds& add(std::uint8_t kind) {
        m_kinds.set(kind & 0x7F);
        return *this;
    }
    bool includes(std::uint8_t responseType) const { return m_kinds.test(responseType & 0x7F); }

private:
    std::bitset<128> m_kinds;
};

// One connection to the X server shared by every part of the real desktop. It reads events on the main
// thread through the Qt event loop and hands each to the registered listeners. X errors are normal here
// (windows vanish between two requests): they are logged and never end the process.
class XConnection {
public:
    // Connects to $DISPLAY; check `isConnected` afterwards.
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    xcb_connection_t* raw() const { return m_connection; }
    xcb_screen_t* screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen ? m_screen->root : xcb_window_t(XCB_WINDOW_NONE); }
    int screenNumber() const { return m_screenNumber; }

    // The atom of a name, interned once and cached.
    xcb_atom_t atom(const std::string& name) const;

    // First event codes of the extensions, none when the server lacks one.
    std::optional<std::uint8_t> randrEventBase() const { return m_randrEventBase; }
    std::optional<std::uint8_t> shapeEventBase() const { return m_shapeEventBase; }
    std::optional<std::uint8_t> xinputOpcode() const { return m_xinputOpcode; }
    bool hasXFixes() const { return m_hasXFixes; }
    bool hasScreenSaver() const { return m_hasScreenSaver; }
    bool hasComposite() const { return m_hasComposite; }

    // Whether a compositing manager runs, so window opacity takes effect.
    bool compositorRunning() const;

    // Listeners see the events of the kinds they ask for (every kind without a choice), in arrival order. A
    // listener may add or remove listeners while it runs: an event goes to the listeners registered when its
    // delivery began that are still registered when their turn comes.
    using Listener = std::function<void(const xcb_generic_event_t&)>;
    SubscriptionId addListener(Listener listener);
    SubscriptionId addListener(XEventKinds kinds, Listener listener);
    void removeListener(SubscriptionId id);
    // Told once the events handed out together have all been seen: a part that only needs the latest state
    // after a burst of changes reads it once there, not once per event.
    SubscriptionId addBurstEndListener(std::function<void()> listener);
    void removeBurstEndListener(SubscriptionId id);
    // Asked by a burst-end listener whose answers have not come: the listeners are told again once the paced
    // rest is over (the answers come meanwhile), events or none.
    void followUpAfterRest() { m_followUpAsked = true; }
    // Said by a part about to wait for replies, and after each burst once its listeners were told: the parts
    // send the reads they will need now, so theirs come in the same round trip or while the program sleeps.
    void askAhead() { m_askAheadListeners.notify(); }
    SubscriptionId addAskAheadListener(std::function<void()> listener);
    void removeAskAheadListener(SubscriptionId id);

    // Reads and dispatches every event already queued. The event loop calls this; callers that wait on a
    // reply may call it too.
    void dispatchPending();

    // Reads the events the server has sent so far without handing them out (the next dispatch does, in
    // their order) and tells whether one of them passes the test: a cache learns it is stale before the
    // event loop comes round to dispatch. Outside a dispatch, a read well into a quarter-second rest that
    // finds nothing came during it ends the rest, unless the desktop is busy.
    bool anyUndispatched(const std::function<bool(const xcb_generic_event_t&)>& test);
    // The place of the event being handed out or looked at in the order the connection read them: a part
    // that looks ahead with `anyUndispatched` tells an event it has seen already when it is dispatched.
    std::uint64_t eventOrdinal() const { return m_eventOrdinal; }

    void flush();

    // Paced, the connection takes in what the server sent at most once a quarter second: the first event
    // after a quiet spell at once, what follows it soon after in one read (the rest of what that event
    // began), then whatever follows a quarter second later, in one read. Windows coming,
    // going and moving without end (a launcher, a build's terminals) then wake the program four times a second
    // rather than for every notice. Replies are never held back, nor events read while waiting for one. Off,
    // what waited is taken in on the event loop's next turn.
    void setNoticesPaced(bool paced);
    bool noticesPaced() const { return m_paced; }
    // Whether a paced rest runs (only while paced): the socket is let be until it ends.
    bool resting() const;
    // Told when the pacing changes, with whether it is on.
    SubscriptionId addPacingListener(std::function<void(bool)> listener);
    void removePacingListener(SubscriptionId id);
    // A window manager busy framing many windows at once sends notices without a pause. Told when the
    // connection, unpaced, woke many times in a row without input (for notices, or for answers the busy
    // server sends piece by piece): the pacing may take over; and when a few paced reads in a row found the
    // desktop calm again.
    SubscriptionId addBusyDesktopListener(std::function<void(bool)> listener);
    void removeBusyDesktopListener(SubscriptionId id);

    // Adds events to those this connection selects on the root window; parts of the backend share the one
    // mask the server keeps per client and window.
    void selectRootEvents(std::uint32_t eventMask);

    // The window of ours that holds the keyboard with an active grab (none when none): keys go to it
    // whatever has the focus.
    xcb_window_t keyboardHolder() const { return m_keyboardHolder; }
    void setKeyboardHolder(xcb_window_t window) { m_keyboardHolder = window; }

    // Logs a line of the backend: to stderr until the program installs its log.
    void log(const std::string& line) const;
    void setLogSink(std::function<void(const std::string&)> sink) { m_logSink = std::move(sink); }

    // Logs a failed request at most; an X error never ends the process.
    void reportError(const xcb_generic_error_t& error, const char* what) const;

    // Root geometry, kept up to date by the screens on the main thread. Window captures convert
    // coordinates on the video trimmer's thread, so the geometry is read and written under a lock.
    RootGeometry geometry() const;
    void setGeometry(const RootGeometry& geometry);
    // Conversions between root coordinates (top-left origin of the root) and ours.
    Rect rootToScreen(const RootRect& root) const;
    RootRect screenToRoot(const Rect& screen) const;
    Point rootToScreen(RootPoint root) const;
    WindowRect rootToServer(const RootRect& root) const;
    RootRect serverToRoot(const WindowRect& server) const;
    RootPoint serverToRoot(WindowPoint server) const;

    // Typed property reads; none when the window is gone or the property is missing or of another type.
    std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    std::optional<std::string> text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;

    // The root's child that holds a window: its window manager frame, or the window itself when it has
    // none. None when the window is gone.
    std::optional<xcb_window_t> topLevelOf(xcb_window_t window) const;

    // Reads a whole property; the cookie may be waited on later, so many reads go out in one round trip.
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                              std::uint32_t maxLongs = 4096) const;

private:
    struct RegisteredListener {
        SubscriptionId id = 0; // 0 once removed during a delivery; taken out when the delivery ends
        XEventKinds kinds;
        Listener listener;
    };
    // Hands one event to its listeners; false when a listener ended the connection meanwhile.
    bool handle(xcb_generic_event_t* event, const bool& alive);
    void dropRemovedListeners();
    // Hands out the events read so far; with `readSocket` also those the server sent since.
    void dispatch(bool readSocket);
    // The notifier's wake: what came is handed out, and while paced the socket is let be for a while.
    void dispatchOnWake();
    // A paced rest's end: the socket is read at once while the desktop is busy, else watched again.
    void restEnded();
    // Ends a paced rest: the notifier watches the socket again.
    void listenAgain();
    // Ends a quarter-second rest early where nothing came during it (see `anyUndispatched`).
    void endQuietRest();
    // After a wake: whether the desktop turned busy, or calm again.
    void followBusyDesktop();

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    mutable std::unordered_map<std::string, xcb_atom_t> m_atoms;
    std::optional<std::uint8_t> m_randrEventBase;
    std::optional<std::uint8_t> m_shapeEventBase;
    std::optional<std::uint8_t> m_xinputOpcode;
    xcb_window_t m_keyboardHolder = XCB_WINDOW_NONE;
    bool m_hasXFixes = false;
    bool m_hasScreenSaver = false;
    bool m_hasComposite = false;
    // Each event goes to a few listeners, of the many the server sends: handed over in place, without a copy
    // of the listener or of the list. Held by pointer, so one added during a delivery moves none that runs.
    std::vector<std::unique_ptr<RegisteredListener>> m_listeners;
    SubscriptionId m_nextListenerId = 1;
    int m_deliveries = 0;            // deliveries under way (a listener may start another)
    bool m_listenersRemoved = false; // during one: entries to take out once it ends
    Subscribers<> m_burstEndListeners;
    Subscribers<> m_askAheadListeners;
    bool m_dispatching = false;
    bool m_burstEnding = false; // the burst-end listeners are told
    struct ReadAheadEvent {
        xcb_generic_event_t* event = nullptr;
        std::uint64_t ordinal = 0;
    };
    std::deque<ReadAheadEvent> m_readAhead; // read by anyUndispatched, not yet dispatched
    std::uint64_t m_eventsRead = 0;         // every event read so far, the one read last's ordinal
    std::uint64_t m_eventOrdinal = 0;       // the event being handed out or looked at
    std::function<void(const std::string&)> m_logSink;
    mutable std::mutex m_geometryLock;
    RootGeometry m_geometry;
    std::uint32_t m_rootEventMask = 0;
    bool m_paced = false;
    bool m_followUpAsked = false;
    std::unique_ptr<QTimer> m_pacedRest; // while it runs the notifier is off
    bool m_quietRest = false;            // a quarter-second rest runs, and no event was read since it began
    std::chrono::steady_clock::time_point m_restStart; // of the rest that runs
    std::optional<std::chrono::steady_clock::time_point> m_lastPacedWake;
    Subscribers<bool> m_pacingListeners;
    Subscribers<bool> m_busyDesktopListeners;
    bool m_busyDesktop = false;
    std::deque<std::chrono::steady_clock::time_point> m_wakesWithoutInput; // recent ones, unpaced
    int m_calmReads = 0; // paced reads in a row that found the busy desktop calm
    std::size_t m_eventsDispatched = 0; // by the last dispatch
    bool m_inputDispatched = false;     // the last dispatch handed out input
    std::shared_ptr<bool> m_alive;
    QMetaObject::Connection m_aboutToBlock;
};

} // namespace nokto
