#include "backends/linux/XConnection.h"

#include "backends/linux/XReply.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/screensaver.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace nokto {

namespace {

std::optional<std::uint8_t> extensionEventBase(xcb_connection_t* c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    if (!data || !data->present)
        return std::nullopt;
    return data->first_event;
}

// The window manager's hints and window types the desktop's readers ask for from their start on, and the
// screens' EDID: interned together when the connection opens, in one round trip instead of one each.
constexpr const char* commonAtomNames[] = {
    "UTF8_STRING", "WM_NAME", "WM_CLASS", "EDID", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_CURRENT_DESKTOP", "_NET_WORKAREA",
    "_NET_RESTACK_WINDOW", "_NET_MOVERESIZE_WINDOW", "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_OPACITY", "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS", "_NOKTO_PANEL_LEVEL", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR"};

// What the server offers of the extensions the desktop uses, with the versions asked.
struct Extensions {
    std::optional<std::uint8_t> randrEventBase;
    std::optional<std::uint8_t> shapeEventBase;
    std::optional<std::uint8_t> xinputOpcode;
    bool xfixes = false;
    bool screenSaver = false;
    bool composite = false;
};

// The questions go out together and their answers are then read in turn: one wait for the server, not one
// per extension. Every later request relies on the versions asked here.
Extensions queryExtensions(xcb_connection_t* c) {
    Extensions found;
    found.randrEventBase = extensionEventBase(c, &xcb_randr_id);
    found.shapeEventBase = extensionEventBase(c, &xcb_shape_id);
    if (const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, &xcb_input_id); data && data->present)
        found.xinputOpcode = data->major_opcode;
    const bool xfixes = extensionEventBase(c, &xcb_xfixes_id).has_value();
    const bool screenSaver = extensionEventBase(c, &xcb_screensaver_id).has_value();
    const bool composite = extensionEventBase(c, &xcb_composite_id).has_value();

    std::optional<xcb_randr_query_version_cookie_t> randrVersion;
    std::optional<xcb_shape_query_version_cookie_t> shapeVersion;
    std::optional<xcb_xfixes_query_version_cookie_t> xfixesVersion;
    std::optional<xcb_screensaver_query_version_cookie_t> screenSaverVersion;
    std::optional<xcb_composite_query_version_cookie_t> compositeVersion;
    if (found.randrEventBase)
        randrVersion = xcb_randr_query_version(c, 1, 5);
    if (found.shapeEventBase)
        shapeVersion = xcb_shape_query_version(c);
    if (xfixes)
        xfixesVersion = xcb_xfixes_query_version(c, 4, 0);
    if (screenSaver)
        screenSaverVersion = xcb_screensaver_query_version(c, 1, 1);
    if (composite)
        compositeVersion = xcb_composite_query_version(c, 0, 4);

    if (randrVersion)
        std::free(xcb_randr_query_version_reply(c, *randrVersion, nullptr));
    if (shapeVersion)
        std::free(xcb_shape_query_version_reply(c, *shapeVersion, nullptr));
    if (xfixesVersion) {
        auto reply = own(xcb_xfixes_query_version_reply(c, *xfixesVersion, nullptr));
        found.xfixes = reply && reply->major_version >= 4;
    }
    if (screenSaverVersion)
        found.screenSaver = own(xcb_screensaver_query_version_reply(c, *screenSaverVersion, nullptr)) != nullptr;
    if (compositeVersion)
        found.composite = own(xcb_composite_query_version_reply(c, *compositeVersion, nullptr)) != nullptr;
    return found;
}

} // namespace

XConnection::XConnection() : m_alive(std::make_shared<bool>(true)) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        log("x11: cannot connect to the display");
        return;
    }
    m_connection = c;
    m_screenNumber = screenNumber;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    m_screen = it.rem ? it.data : nullptr;
    if (!m_screen) {
        log("x11: the display has no screen " + std::to_string(screenNumber));
        xcb_disconnect(c);
        m_connection = nullptr;
        return;
    }

    // The extensions and the common atoms are asked together; the atoms' answers come after the versions'.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_shape_id);
    xcb_prefetch_extension_data(c, &xcb_input_id);
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    xcb_prefetch_extension_data(c, &xcb_screensaver_id);
    xcb_prefetch_extension_data(c, &xcb_composite_id);
    std::vector<xcb_intern_atom_cookie_t> atomCookies;
    for (const char* name : commonAtomNames)
        atomCookies.push_back(xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name));
    const Extensions extensions = queryExtensions(c);
    m_randrEventBase = extensions.randrEventBase;
    m_shapeEventBase = extensions.shapeEventBase;
    m_xinputOpcode = extensions.xinputOpcode;
    m_hasXFixes = extensions.xfixes;
    m_hasScreenSaver = extensions.screenSaver;
    m_hasComposite = extensions.composite;
    for (std::size_t i = 0; i < atomCookies.size(); ++i)
        if (auto reply = own(xcb_intern_atom_reply(c, atomCookies[i], nullptr)); reply && reply->atom != XCB_ATOM_NONE)
            m_atoms.emplace(commonAtomNames[i], reply->atom);

    m_geometry.firstHeight = m_screen->height_in_pixels;

    // Events arrive on the socket; replies read meanwhile may leave events queued inside xcb, so the
    // queue is also drained each time the event loop is about to wait. That needs no read of the socket
    // (a read at every wake of the loop): what is still on it wakes the loop's wait through the notifier.
    if (QCoreApplication::instance()) {
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { dispatchOnWake(); });
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            m_aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                              m_notifier.get(), [this] { dispatch(false); });
    }
}

XConnection::~XConnection() {
    *m_alive = false;
    QObject::disconnect(m_aboutToBlock);
    m_notifier.reset();
    for (const ReadAheadEvent& ahead : m_readAhead)
        std::free(ahead.event);
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t XConnection::atom(const std::string& name) const {
    if (!m_connection)
        return XCB_ATOM_NONE;
    if (auto it = m_atoms.find(name); it != m_atoms.end())
        return it->second;
    auto reply = own(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(name.size()), name.data()), nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE)
        m_atoms.emplace(name, value);
    return value;
}

bool XConnection::compositorRunning() const {
    if (!m_connection)
        return false;
    const xcb_atom_t selection = atom("_NET_WM_CM_S" + std::to_string(m_screenNumber));
    auto reply = own(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

SubscriptionId XConnection::addListener(Listener listener) {
    return addListener(XEventKinds::every(), std::move(listener));
}

SubscriptionId XConnection::addListener(XEventKinds kinds, Listener listener) {
    const SubscriptionId id = m_nextListenerId++;
    m_listeners.push_back(std::make_unique<RegisteredListener>(RegisteredListener{id, kinds, std::move(listener)}));
    return id;
}

void XConnection::removeListener(SubscriptionId id) {
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [&](const auto& registered) { return registered->id == id; });
    if (it == m_listeners.end())
        return;
    // A listener that runs, perhaps the one removing itself, stays in place until its delivery ends.
    if (m_deliveries > 0) {
        (*it)->id = 0;
        m_listenersRemoved = true;
        return;
    }
    m_listeners.erase(it);
}

void XConnection::dropRemovedListeners() {
    if (m_deliveries > 0 || !std::exchange(m_listenersRemoved, false))
        return;
    std::erase_if(m_listeners, [](const auto& registered) { return registered->id == 0; });
}

SubscriptionId XConnection::addBurstEndListener(std::function<void()> listener) {
    return m_burstEndListeners.subscribe(std::move(listener));
}

void XConnection::removeBurstEndListener(SubscriptionId id) { m_burstEndListeners.unsubscribe(id); }

void XConnection::dispatchPending() { dispatch(true); }

SubscriptionId XConnection::addAskAheadListener(std::function<void()> listener) {
    return m_askAheadListeners.subscribe(std::move(listener));
}

void XConnection::removeAskAheadListener(SubscriptionId id) { m_askAheadListeners.unsubscribe(id); }

namespace {

// How long a paced connection lets the socket be after it read it: a short while after a quiet spell, for
// the rest of what the first notice began (a window manager framing the window that came), then longer.
constexpr int pacedRestMilliseconds = 250;
constexpr int firstPacedRestMilliseconds = 50;
constexpr auto quietSpell = std::chrono::seconds(1);
// How long a quarter-second rest has found nothing before a read may end it.
constexpr auto quietRestBefore = std::chrono::milliseconds(150);

} // namespace

void XConnection::dispatchOnWake() {
    auto alive = m_alive;
    dispatch(true);
    if (!*alive)
        return;
    followBusyDesktop();
    if (!*alive || !m_paced || !m_notifier || !m_notifier->isEnabled())
        return;
    m_notifier->setEnabled(false);
    if (!m_pacedRest) {
        m_pacedRest = std::make_unique<QTimer>();
        m_pacedRest->setSingleShot(true);
        m_pacedRest->setTimerType(Qt::CoarseTimer);
        // What came meanwhile wakes the notifier at once, and the next rest begins.
        QObject::connect(m_pacedRest.get(), &QTimer::timeout, m_pacedRest.get(), [this] { restEnded(); });
    }
    const auto now = std::chrono::steady_clock::now();
    const bool afterQuiet = !m_lastPacedWake || now - *m_lastPacedWake > quietSpell;
    m_lastPacedWake = now;
    m_quietRest = !afterQuiet;
    m_restStart = now;
    m_pacedRest->start(afterQuiet ? firstPacedRestMilliseconds : pacedRestMilliseconds);
}

void XConnection::endQuietRest() {
    // The short rest after a quiet spell waits for what the first notice began; one whose end would hand out
    // owed answers keeps it, and so does one on a busy desktop, whose end reads the socket anyway. A rest
    // found quiet early on is kept too: windows coming at a steady pace would each wake the program.
    if (m_dispatching || m_burstEnding || !m_quietRest || m_followUpAsked || m_busyDesktop || !resting() ||
        std::chrono::steady_clock::now() - m_restStart < quietRestBefore)
        return;
    m_pacedRest->stop();
    listenAgain();
}

void XConnection::setNoticesPaced(bool paced) {
    if (!m_connection || paced == m_paced)
        return;
    m_paced = paced;
    if (!paced && m_pacedRest && m_pacedRest->isActive()) {
        m_pacedRest->stop();
        listenAgain();
    }
    m_pacingListeners.notify(paced);
}

bool XConnection::resting() const { return m_pacedRest && m_pacedRest->isActive(); }

void XConnection::restEnded() {
    // A busy desktop turns calm at reads that find it so: the end of a rest is one, with nothing to read too,
    // which wakes nothing.
    if (m_busyDesktop && m_notifier && !xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(true);
        dispatchOnWake();
        return;
    }
    listenAgain();
}

void XConnection::listenAgain() {
    // A broken connection's notifier stays off, as the dispatch that found it broken left it.
    if (m_notifier && !xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(true);
    // Answers a listener waits for may have been read in during the rest, leaving nothing to wake the notifier.
    if (m_followUpAsked)
        dispatch(true);
}

namespace {

// Unpaced, this many wakes without input within the span make a busy desktop: for notices, or for answers
// that come piece by piece from a server too busy to send them at once. Paced, this many reads in a row of
// fewer notices than `calmDesktopNotices` find it calm again: a window manager framing many windows sends
// them in bursts, with quiet spells of a rest or two between.
constexpr std::size_t busyDesktopWakes = 20;
constexpr auto busyDesktopSpan = std::chrono::milliseconds(500);
constexpr std::size_t calmDesktopNotices = 8;
constexpr int calmReadsInARow = 3;

bool isInput(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7F;
    return (type >= XCB_KEY_PRESS && type <= XCB_MOTION_NOTIFY) || type == XCB_GE_GENERIC;
}

} // namespace

void XConnection::followBusyDesktop() {
    if (m_inputDispatched) {
        m_wakesWithoutInput.clear();
        return;
    }
    if (m_paced) {
        if (!m_busyDesktop)
            return;
        m_calmReads = m_eventsDispatched < calmDesktopNotices ? m_calmReads + 1 : 0;
        if (m_calmReads >= calmReadsInARow) {
            m_busyDesktop = false;
            m_busyDesktopListeners.notify(false);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    m_wakesWithoutInput.push_back(now);
    while (now - m_wakesWithoutInput.front() > busyDesktopSpan)
        m_wakesWithoutInput.pop_front();
    if (m_wakesWithoutInput.size() < busyDesktopWakes)
        return;
    m_wakesWithoutInput.clear();
    m_busyDesktop = true;
    m_calmReads = 0;
    m_busyDesktopListeners.notify(true);
}

SubscriptionId XConnection::addBusyDesktopListener(std::function<void(bool)> listener) {
    return m_busyDesktopListeners.subscribe(std::move(listener));
}

void XConnection::removeBusyDesktopListener(SubscriptionId id) { m_busyDesktopListeners.unsubscribe(id); }

SubscriptionId XConnection::addPacingListener(std::function<void(bool)> listener) {
    return m_pacingListeners.subscribe(std::move(listener));
}

void XConnection::removePacingListener(SubscriptionId id) { m_pacingListeners.unsubscribe(id); }

void XConnection::dispatch(bool readSocket) {
    if (!m_connection || m_dispatching)
        return;
    if (xcb_connection_has_error(m_connection)) {
        if (m_notifier && m_notifier->isEnabled()) {
            m_notifier->setEnabled(false);
            log("x11: the connection to the display failed");
        }
        return;
    }
    m_dispatching = true;
    auto alive = m_alive;
    m_eventsDispatched = 0;
    m_inputDispatched = false;
    const auto count = [this](const xcb_generic_event_t& event) {
        ++m_eventsDispatched;
        m_inputDispatched = m_inputDispatched || isInput(event);
    };
    const bool handedOutReadAhead = !m_readAhead.empty();
    while (!m_readAhead.empty()) {
        const ReadAheadEvent ahead = m_readAhead.front();
        m_readAhead.pop_front();
        xcb_generic_event_t* event = ahead.event;
        m_eventOrdinal = ahead.ordinal;
        count(*event);
        const bool stillAlive = handle(event, *alive);
        std::free(event);
        if (!stillAlive)
            return;
    }
    auto next = [&] { return readSocket ? xcb_poll_for_event(m_connection) : xcb_poll_for_queued_event(m_connection); };
    bool any = false;
    while (xcb_generic_event_t* event = next()) {
        any = true;
        m_quietRest = false;
        m_eventOrdinal = ++m_eventsRead;
        count(*event);
        const bool stillAlive = handle(event, *alive);
        std::free(event);
        if (!stillAlive)
            return;
    }
    m_dispatching = false;
    const bool followUp = std::exchange(m_followUpAsked, false);
    if (!any && !handedOutReadAhead && !followUp)
        return;
    m_burstEnding = true;
    m_burstEndListeners.notify();
    if (!*alive)
        return;
    m_burstEnding = false;
    // What the burst asks for goes out once those told of it have taken their own answers: their wait is
    // then for those alone, and the rest comes while the program sleeps.
    askAhead();
}

bool XConnection::anyUndispatched(const std::function<bool(const xcb_generic_event_t&)>& test) {
    if (!m_connection)
        return false;
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        m_readAhead.push_back({event, ++m_eventsRead});
        any = true;
    }
    // A read of the program's own in a quarter-second rest that finds nothing came since it began: its end
    // would take in nothing, so what comes next may wake the program at once.
    if (any)
        m_quietRest = false;
    else
        endQuietRest();
    // A look ahead from a listener leaves the ordinal of the event it is handed.
    const std::uint64_t handedOut = m_eventOrdinal;
    const bool found = std::any_of(m_readAhead.begin(), m_readAhead.end(), [&](const ReadAheadEvent& ahead) {
        m_eventOrdinal = ahead.ordinal;
        return ahead.event->response_type != 0 && test(*ahead.event);
    });
    m_eventOrdinal = handedOut;
    return found;
}

bool XConnection::handle(xcb_generic_event_t* event, const bool& alive) {
    if (event->response_type == 0) {
        reportError(*reinterpret_cast<xcb_generic_error_t*>(event), "request");
        return true;
    }
    // Listeners added meanwhile are not told; one removed meanwhile is passed over.
    const std::size_t registered = m_listeners.size();
    ++m_deliveries;
    for (std::size_t i = 0; i < registered; ++i) {
        RegisteredListener& entry = *m_listeners[i];
        if (entry.id == 0 || !entry.kinds.includes(event->response_type))
            continue;
        entry.listener(*event);
        if (!alive)
            return false;
    }
    --m_deliveries;
    dropRemovedListeners();
    return true;
}

void XConnection::flush() {
    if (m_connection)
        xcb_flush(m_connection);
}

void XConnection::selectRootEvents(std::uint32_t eventMask) {
    if (!m_connection || (m_rootEventMask | eventMask) == m_rootEventMask)
        return;
    m_rootEventMask |= eventMask;
    xcb_change_window_attributes(m_connection, root(), XCB_CW_EVENT_MASK, &m_rootEventMask);
    xcb_flush(m_connection);
}

void XConnection::log(const std::string& line) const {
    if (m_logSink)
        m_logSink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void XConnection::reportError(const xcb_generic_error_t& error, const char* what) const {
    // A window (3), drawable (9) or match (8) error means the window went away meanwhile: normal, quiet.
    if (error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE || error.error_code == XCB_MATCH)
        return;
    log(std::string("x11: ") + what + " failed with error " + std::to_string(error.error_code) + " (request " +
        std::to_string(error.major_code) + "." + std::to_string(error.minor_code) + ")");
}

RootGeometry XConnection::geometry() const {
    std::lock_guard guard(m_geometryLock);
    return m_geometry;
}

void XConnection::setGeometry(const RootGeometry& geometry) {
    std::lock_guard guard(m_geometryLock);
    m_geometry = geometry;
}

Rect XConnection::rootToScreen(const RootRect& root) const {
    return toScreen(rootToServer(root), geometry().firstHeight);
}

RootRect XConnection::screenToRoot(const Rect& screen) const {
    return serverToRoot(toWindowServer(screen, geometry().firstHeight));
}

Point XConnection::rootToScreen(RootPoint root) const {
    const RootGeometry g = geometry();
    return toScreen(WindowPoint{root.x - g.originX, root.y - g.originY}, g.firstHeight);
}

WindowRect XConnection::rootToServer(const RootRect& root) const {
    const RootGeometry g = geometry();
    return {root.x - g.originX, root.y - g.originY, root.width, root.height};
}

RootRect XConnection::serverToRoot(const WindowRect& server) const {
    const RootGeometry g = geometry();
    return {server.x + g.originX, server.y + g.originY, server.width, server.height};
}

RootPoint XConnection::serverToRoot(WindowPoint server) const {
    const RootGeometry g = geometry();
    return {server.x + g.originX, server.y + g.originY};
}

std::optional<xcb_window_t> XConnection::topLevelOf(xcb_window_t window) const {
    if (!m_connection || window == root())
        return std::nullopt;
    for (int depth = 0; depth < 16; ++depth) {
        auto tree = own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root() || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return std::nullopt;
}

xcb_get_property_cookie_t XConnection::requestProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                       std::uint32_t maxLongs) const {
    return xcb_get_property(m_connection, 0, window, property, type, 0, maxLongs);
}

std::optional<std::vector<std::uint32_t>> XConnection::cardinals(xcb_window_t window, xcb_atom_t property,
                                                                 xcb_atom_t type) const {
    if (!m_connection)
        return std::nullopt;
    auto reply = own(xcb_get_property_reply(m_connection, requestProperty(window, property, type), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(data, data + count);
}

std::optional<std::string> XConnection::text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    if (!m_connection)
        return std::nullopt;
    auto reply = own(xcb_get_property_reply(m_connection, requestProperty(window, property, type), nullptr));
    if (!reply || reply->type != type || reply->format != 8)
        return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, std::size_t(xcb_get_property_value_length(reply.get())));
}

} // namespace nokto
