#include "backends/linux/EwmhWindowList.h"

#include "backends/linux/RecordReader.h"
#include "backends/linux/StackingOrder.h"
#include "backends/linux/VisibleWindowRect.h"
#include "backends/linux/XEventOrder.h"
#include "backends/linux/XPropertyValues.h"
#include "backends/linux/XReply.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace nokto {

namespace {

// Each client's top-level window (its window manager frame, or itself) mapped to the client; and, where asked,
// the windows a frame holds its client in (a window manager may nest it more than one deep).
// A parent among `rootChildren` (the root's children as just read) is taken for a top-level window without
// asking for its own parent. Where asked, the clients found gone are told.
std::unordered_map<xcb_window_t, xcb_window_t> clientsByTopLevel(
    XConnection& connection, const std::optional<std::vector<std::uint32_t>>& clients,
    std::unordered_map<xcb_window_t, std::vector<xcb_window_t>>* between = nullptr,
    const std::function<bool(xcb_window_t)>& isRootChild = {}, std::vector<xcb_window_t>* gone = nullptr) {
    std::unordered_map<xcb_window_t, xcb_window_t> clientOfTopLevel;
    if (!clients)
        return clientOfTopLevel;
    xcb_connection_t* c = connection.raw();
    const xcb_window_t root = connection.root();
    std::vector<std::pair<xcb_window_t, xcb_window_t>> walking; // client, current ancestor
    for (std::uint32_t client : *clients)
        walking.emplace_back(client, client);
    for (int depth = 0; depth < 8 && !walking.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const auto& entry : walking)
            cookies.push_back(xcb_query_tree(c, entry.second));
        std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
        for (std::size_t i = 0; i < walking.size(); ++i) {
            auto reply = own(xcb_query_tree_reply(c, cookies[i], nullptr));
            if (!reply) { // the client vanished during the read
                if (gone && walking[i].second == walking[i].first)
                    gone->push_back(walking[i].first);
                continue;
            }
            if (reply->parent == root) {
                clientOfTopLevel[walking[i].second] = walking[i].first;
                continue;
            }
            if (between && walking[i].second != walking[i].first)
                (*between)[walking[i].first].push_back(walking[i].second);
            if (isRootChild && isRootChild(reply->parent)) {
                clientOfTopLevel[reply->parent] = walking[i].first;
                continue;
            }
            next.emplace_back(walking[i].first, reply->parent);
        }
        walking = std::move(next);
    }
    return clientOfTopLevel;
}

// Whether a window's input region holds a point given relative to the window's origin. A window without
// an input shape takes input over its whole rectangle.
bool inputRegionHolds(xcb_connection_t* c, xcb_window_t window, int x, int y) {
    auto reply = own(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr));
    if (!reply)
        return false; // gone meanwhile
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
    const int count = xcb_shape_get_rectangles_rectangles_length(reply.get());
    for (int i = 0; i < count; ++i)
        if (x >= rects[i].x && y >= rects[i].y && x < rects[i].x + rects[i].width && y < rects[i].y + rects[i].height)
            return true;
    return false;
}

constexpr std::uint32_t watchedEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// The properties a record or the list is read from (`RecordReader`, `managedClients`).
constexpr const char* readPropertyNames[] = {"_NET_WM_PID",
                                             "_NET_WM_NAME",
                                             "WM_NAME",
                                             "WM_CLASS",
                                             "_NET_WM_WINDOW_TYPE",
                                             "_NET_WM_STATE",
                                             "_NET_WM_WINDOW_OPACITY",
                                             "_NET_WM_STRUT",
                                             "_NET_WM_STRUT_PARTIAL",
                                             windowManagerFrameProperty,
                                             clientShadowProperty,
                                             panelLevelProperty,
                                             "_NET_CLIENT_LIST_STACKING",
                                             "_NET_SUPPORTING_WM_CHECK"};

} // namespace

EwmhWindowList::EwmhWindowList(XConnection& connection)
    : m_connection(connection), m_answerMark(connection.raw()) {
    if (!m_connection.isConnected())
        return;
    for (const char* name : readPropertyNames)
        m_readProperties.insert(m_connection.atom(name));
    m_connection.selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_listener = m_connection.addListener({XCB_CREATE_NOTIFY, XCB_DESTROY_NOTIFY, XCB_REPARENT_NOTIFY, XCB_UNMAP_NOTIFY,
                                           XCB_MAP_NOTIFY, XCB_GRAVITY_NOTIFY, XCB_CIRCULATE_NOTIFY,
                                           XCB_CONFIGURE_NOTIFY, XCB_PROPERTY_NOTIFY},
                                          [this](const xcb_generic_event_t& event) { noteChange(event); });
    m_askAheadListener = m_connection.addAskAheadListener([this] { askAhead(); });
    m_burstEndListener = m_connection.addBurstEndListener([this] { settleOwed(); });
}

EwmhWindowList::~EwmhWindowList() {
    if (m_listener)
        m_connection.removeListener(m_listener);
    if (m_askAheadListener)
        m_connection.removeAskAheadListener(m_askAheadListener);
    if (m_burstEndListener)
        m_connection.removeBurstEndListener(m_burstEndListener);
    dropAllAhead();
}

namespace {

// A window manager runs when the root names its check window and that window exists and names itself. One
// that died leaves the root's property naming a window that is gone, and its client list goes stale.
bool windowManagerRuns(const XConnection& connection) {
    const xcb_atom_t check = connection.atom("_NET_SUPPORTING_WM_CHECK");
    const auto named = connection.cardinals(connection.root(), check, XCB_ATOM_WINDOW);
    if (!named || named->empty())
        return false;
    const auto namesItself = connection.cardinals(named->front(), check, XCB_ATOM_WINDOW);
    return namesItself && !namesItself->empty() && namesItself->front() == named->front();
}

// The clients bottom to top as the running window manager stacks them; none without a window manager, when
// the root's children are read instead.
std::optional<std::vector<std::uint32_t>> managedClients(const XConnection& connection) {
    if (!windowManagerRuns(connection))
        return std::nullopt;
    return connection.cardinals(connection.root(), connection.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
}

} // namespace

Value EwmhWindowList::onScreenWindows() {
    if (!m_connection.isConnected())
        return Value();
    noteUndispatchedChanges();
    if (m_list && !m_structureStale && m_staleRecords.empty() && !m_orderChanged)
        return *m_list;
    // Changes told after a read that took answers they overtook wait with the owed reads: one read a pass.
    if (m_list && !m_orderChanged && !m_ownWindowsChanged && owesRead())
        return *m_list;
    // What the events just taken in ask for goes out in one go, other parts' reads with it.
    m_connection.askAhead();
    // Paced, a stacking whose answer has not come yet is not waited for: the kept list stands until the rest's
    // end, where it is owed.
    if (m_list && m_structureStale && !m_orderChanged && !m_ownWindowsChanged && !m_readingCurrent &&
        m_structureAhead && !takesOvertakenAnswer(m_structureAhead->tree.sequence) && m_connection.noticesPaced()) {
        m_structureOwed = true;
        owe();
        return *m_list;
    }
    if (m_structureStale && !readStructure())
        return Value();
    m_list = assembleList();
    m_orderChanged = false;
    m_ownWindowsChanged = false;
    if (m_afterNextRead)
        std::exchange(m_afterNextRead, {})();
    return *m_list;
}

// Events the server sent since the event loop last ran count too.
void EwmhWindowList::noteUndispatchedChanges() {
    m_connection.anyUndispatched([this](const xcb_generic_event_t& event) {
        noteChange(event);
        return false;
    });
}

std::optional<std::uint64_t> EwmhWindowList::changeCount() {
    if (!m_connection.isConnected())
        return std::nullopt;
    noteUndispatchedChanges();
    if (!m_list || m_structureStale || !m_staleRecords.empty() || m_orderChanged)
        return std::nullopt;
    return m_changes;
}

std::optional<std::uint64_t> EwmhWindowList::stackingChangeCount() {
    if (!m_connection.isConnected())
        return std::nullopt;
    noteUndispatchedChanges();
    // Every change noted that may touch the stacking raised the count as it came, before the read that takes
    // it in: a list due for a read still has its count, and windows coming and going without end (a launcher,
    // a build's terminals) leave a count to compare against. Records gone stale leave it: their windows
    // changed in place.
    if (!m_list)
        return std::nullopt;
    return m_stackingChanges;
}

void EwmhWindowList::ownWindowsChanged() {
    // Our panels are override-redirect windows; our other windows carry our pid.
    noteStackingChange();
    if (m_changesObserver)
        m_changesObserver(WindowListChange::stacking);
    structureChanged(nullptr);
    m_ownWindowsChanged = true;
    // Whether they are mapped is asked again too: the server's notice of it may not have come yet.
    std::erase_if(m_rootChildState, [](const auto& entry) { return entry.second.overrideRedirect; });
    const std::int64_t self = getpid();
    for (const auto& [client, kept] : m_kept)
        if (kept.overrideRedirect || (kept.record && (*kept.record)[WindowKeys::ownerPid].asInteger() == self)) {
            m_staleRecords.insert(client);
            dropRecordAhead(client);
        }
}

void EwmhWindowList::ownWindowRestacked(xcb_window_t window, std::optional<xcb_window_t> sibling, bool above) {
    noteStackingChange();
    if (m_changesObserver)
        m_changesObserver(WindowListChange::stacking);
    if (m_structureStale)
        return;
    // The stacking as the server makes it: the window taken out and put back beside its sibling, or at the
    // top or the bottom without one. The server's notice of it then finds the window in its place.
    if (!restackWithin(m_rootChildren, window, sibling, above)) {
        structureChanged(nullptr);
        return;
    }
    // The listed windows, top first, take the same order.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> places;
    places.reserve(m_rootChildren.size());
    for (std::size_t i = 0; i < m_rootChildren.size(); ++i)
        places.emplace_back(m_rootChildren[i], xcb_window_t(i));
    WindowTable place;
    place.assign(std::move(places));
    const auto placeOf = [&](xcb_window_t frame) { return place.find(frame).value_or(0); };
    std::stable_sort(m_structure.begin(), m_structure.end(),
                     [&](const ListedWindow& a, const ListedWindow& b) { return placeOf(a.frame) > placeOf(b.frame); });
    m_orderChanged = true;
}

std::optional<std::uint32_t> EwmhWindowList::listedTopLevelOf(std::uint32_t client) const {
    const auto it = std::find_if(m_structure.begin(), m_structure.end(),
                                 [&](const ListedWindow& listed) { return listed.client == client; });
    if (it == m_structure.end())
        return std::nullopt;
    return it->frame;
}

void EwmhWindowList::noteChange(const xcb_generic_event_t& event) {
    // An event looked at ahead of its dispatch is noted once: noted again after a read took it in, it would
    // make the list be read once more for nothing.
    const std::uint64_t ordinal = m_connection.eventOrdinal();
    if (ordinal != 0 && ordinal <= m_notedThrough)
        return;
    m_notedThrough = ordinal;
    const std::uint64_t before = m_changes;
    const std::uint64_t stackingBefore = m_stackingChanges;
    noteListChange(event);
    if (m_changes != before && m_changesObserver)
        m_changesObserver(m_stackingChanges != stackingBefore ? WindowListChange::stacking
                                                              : WindowListChange::inPlace);
}

void EwmhWindowList::noteStackingChange() {
    ++m_changes;
    ++m_stackingChanges;
}

void EwmhWindowList::noteListChange(const xcb_generic_event_t& event) {
    // Every notify event below carries the window it is about in the same place as a configure notify.
    const auto about = [&] { return reinterpret_cast<const xcb_configure_notify_event_t&>(event).window; };
    followRootChild(event);
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        dropAheadOf(about(), event);
    switch (event.response_type & 0x7F) {
    case XCB_CREATE_NOTIFY:
        m_goneClients.erase(about());
        [[fallthrough]];
    case XCB_CIRCULATE_NOTIFY:
        // A window made or moved to the top or the bottom changes the order of the root's children only, which
        // a read after the event took in.
        markStructureStale(event);
        markStale(about(), event);
        break;
    case XCB_DESTROY_NOTIFY:
        if (about() == m_checkWindow)
            m_windowManagerRuns.reset();
        // A client list read before its window manager saw it go still names it: it is not looked for.
        m_goneClients.insert(about());
        [[fallthrough]];
    case XCB_REPARENT_NOTIFY:
        forgetAncestry(about());
        noteTakenOn(event);
        [[fallthrough]];
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        // Clients' places in the tree and the mapping are followed from these events, not read: the stacking
        // is put together again whenever they come.
        noteStackingChange();
        structureChanged(&event);
        markStale(about(), event);
        break;
    case XCB_CONFIGURE_NOTIFY: {
        // A window moved or resized in its place changes its own record only; a top-level window that
        // changed places in the stacking changes the list's order.
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.event == m_connection.root() && !keepsItsPlace(configure)) {
            noteStackingChange();
            structureChanged(&event);
        }
        // A top-level window restacked where it was on the screen leaves its record as it is.
        if (!keepsItsGeometry(configure))
            markStale(configure.window, event);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (!m_readProperties.count(property.atom))
            break;
        const bool checkChanged = property.atom == m_connection.atom("_NET_SUPPORTING_WM_CHECK");
        if (checkChanged)
            m_windowManagerRuns.reset();
        if (property.window != m_connection.root()) {
            dropAheadOf(property.window, event);
            markStale(property.window, event);
        } else if (checkChanged) {
            // Whether a window manager runs is kept from before the read; it is read again now.
            noteStackingChange();
            structureChanged(&event);
        } else
            markStructureStale(event);
        break;
    }
    default:
        break;
    }
}

void EwmhWindowList::followRootChild(const xcb_generic_event_t& event) {
    // A window comes to the root unmapped when made; one reparented there is asked for its state.
    const xcb_window_t root = m_connection.root();
    switch (event.response_type & 0x7F) {
    case XCB_CREATE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event); e.parent == root) {
            m_rootChildState.erase(e.window);
            m_goneRootChildren.erase(e.window);
            m_madeRootChildren.push_back(e.window);
        }
        break;
    case XCB_MAP_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event); e.event == root)
            if (auto it = m_rootChildState.find(e.window); it != m_rootChildState.end()) {
                it->second.mapped = true;
                it->second.overrideRedirect = e.override_redirect;
            }
        break;
    case XCB_UNMAP_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event); e.event == root)
            if (auto it = m_rootChildState.find(e.window); it != m_rootChildState.end())
                it->second.mapped = false;
        break;
    case XCB_CONFIGURE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event); e.event == root)
            if (auto it = m_rootChildState.find(e.window); it != m_rootChildState.end())
                it->second.overrideRedirect = e.override_redirect;
        break;
    case XCB_DESTROY_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event); e.event == root) {
            m_rootChildState.erase(e.window);
            m_goneRootChildren.insert(e.window);
        }
        break;
    case XCB_REPARENT_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event); e.event == root)
            m_rootChildState.erase(e.window);
        break;
    default:
        break;
    }
}

bool EwmhWindowList::windowManagerRunning() {
    // A window manager runs when the root names its check window and that window exists and names itself. One
    // that died leaves the root's property naming a window that is gone, and its client list goes stale.
    if (m_windowManagerRuns)
        return *m_windowManagerRuns;
    xcb_connection_t* c = m_connection.raw();
    const xcb_atom_t check = m_connection.atom("_NET_SUPPORTING_WM_CHECK");
    const auto named = m_connection.cardinals(m_connection.root(), check, XCB_ATOM_WINDOW);
    m_checkWindow = named && !named->empty() ? named->front() : xcb_window_t(XCB_WINDOW_NONE);
    m_windowManagerRuns = false;
    if (m_checkWindow == XCB_WINDOW_NONE)
        return false;
    // Its destruction, or its naming another window, is told from now on; a window already gone answers
    // with an error that is not waited for.
    const std::uint32_t mask = watchedEvents;
    xcb_discard_reply(c, xcb_change_window_attributes_checked(c, m_checkWindow, XCB_CW_EVENT_MASK, &mask).sequence);
    const auto namesItself = m_connection.cardinals(m_checkWindow, check, XCB_ATOM_WINDOW);
    m_windowManagerRuns = namesItself && !namesItself->empty() && namesItself->front() == m_checkWindow;
    return *m_windowManagerRuns;
}

bool EwmhWindowList::keepsItsPlace(const xcb_configure_notify_event_t& configure) const {
    const auto it = std::find(m_rootChildren.begin(), m_rootChildren.end(), configure.window);
    if (it == m_rootChildren.end())
        return false;
    const xcb_window_t below = it == m_rootChildren.begin() ? xcb_window_t(XCB_WINDOW_NONE) : *std::prev(it);
    return configure.above_sibling == below;
}

bool EwmhWindowList::mayHaveRestacked(const xcb_generic_event_t& configureNotify) const {
    // A notice the last read took in is compared with the order it made: it cannot tell.
    if (!m_structureReadAs || sentBeforeRequest(configureNotify, *m_structureReadAs))
        return true;
    return !keepsItsPlace(reinterpret_cast<const xcb_configure_notify_event_t&>(configureNotify));
}

bool EwmhWindowList::keepsItsGeometry(const xcb_configure_notify_event_t& configure) {
    // Told both as the root's child and as a watched window itself; the first of the two notes the change.
    const auto child = m_rootChildState.find(configure.window);
    if (child == m_rootChildState.end())
        return false;
    const Geometry now{configure.x, configure.y, configure.width, configure.height, configure.border_width};
    const bool kept = child->second.geometry == now;
    child->second.geometry = now;
    return kept;
}

void EwmhWindowList::markStale(xcb_window_t window, const xcb_generic_event_t& event) {
    const std::optional<xcb_window_t> client = m_clientOf.find(window);
    if (!client)
        return;
    // A record is read whole, so one read after the server sent the event holds its change.
    if (const auto kept = m_kept.find(*client);
        kept != m_kept.end() && kept->second.record && sentBeforeRequest(event, kept->second.readAs))
        return;
    ++m_changes;
    m_staleRecords.insert(*client);
}

void EwmhWindowList::markStructureStale(const xcb_generic_event_t& event) {
    if (m_structureReadAs && sentBeforeRequest(event, *m_structureReadAs))
        return;
    noteStackingChange();
    structureChanged(&event);
}

void EwmhWindowList::watch(xcb_window_t window, std::uint32_t currentMask) {
    if (m_watched.count(window))
        return;
    // The mask is this connection's own for the window: ours are kept as they are and added to.
    const std::uint32_t mask = currentMask | watchedEvents;
    xcb_change_window_attributes(m_connection.raw(), window, XCB_CW_EVENT_MASK, &mask);
    m_watched.insert(window);
}

bool EwmhWindowList::readStructure() {
    xcb_connection_t* c = m_connection.raw();
    const xcb_window_t root = m_connection.root();
    // The tree and the clients bottom to top as the running window manager stacks them go out together; no
    // clients without a window manager, when the root's children are the windows.
    const bool managed = windowManagerRunning();
    if (m_structureAhead && (m_structureAhead->clients.has_value() != managed ||
                             (m_structureAhead->overtaken && !takesOvertakenAnswer(m_structureAhead->tree.sequence))))
        dropStructureAhead();
    const bool overtaken = m_structureAhead && m_structureAhead->overtaken;
    xcb_query_tree_cookie_t treeCookie{};
    xcb_get_property_cookie_t clientsCookie{};
    if (m_structureAhead) {
        treeCookie = m_structureAhead->tree;
        clientsCookie = m_structureAhead->clients.value_or(xcb_get_property_cookie_t{});
        m_structureAhead.reset();
    } else {
        treeCookie = xcb_query_tree(c, root);
        if (managed)
            clientsCookie = m_connection.requestProperty(root, m_connection.atom("_NET_CLIENT_LIST_STACKING"),
                                                         XCB_ATOM_WINDOW);
    }
    auto tree = own(xcb_query_tree_reply(c, treeCookie, nullptr));
    const std::optional<std::vector<std::uint32_t>> clients =
        managed ? xproperty::windows(xproperty::propertyReply(c, clientsCookie).get()) : std::nullopt;
    if (!tree)
        return false;
    m_structureStale = false;
    m_structureReadAs = treeCookie.sequence;
    if (overtaken) {
        m_structureOwed = true;
        owe();
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int childCount = xcb_query_tree_children_length(tree.get());
    m_rootChildren.assign(children, children + childCount);
    WindowTable rootChildren;
    {
        std::vector<std::pair<xcb_window_t, xcb_window_t>> entries;
        entries.reserve(std::size_t(childCount));
        for (int i = 0; i < childCount; ++i)
            entries.emplace_back(children[i], children[i]);
        rootChildren.assign(std::move(entries));
    }

    // Only children new to us are asked what they are. The walk up from new clients goes out behind these.
    // Each child's kept state, where one is kept (the table's entries stay in place as it grows).
    std::vector<RootChild*> states(std::size_t(childCount), nullptr);
    std::vector<std::pair<int, xcb_get_window_attributes_cookie_t>> asked;
    // A tree read before windows were destroyed still holds them: they are not asked about.
    std::erase_if(m_goneRootChildren, [&](xcb_window_t window) { return !rootChildren.contains(window); });
    for (int i = 0; i < childCount; ++i) {
        if (m_goneRootChildren.count(children[i]))
            continue;
        if (const auto kept = m_rootChildState.find(children[i]); kept != m_rootChildState.end()) {
            states[std::size_t(i)] = &kept->second;
            continue;
        }
        const std::optional<xcb_get_window_attributes_cookie_t> ahead = takeAttributesAhead(children[i]);
        asked.emplace_back(i, ahead ? *ahead : xcb_get_window_attributes(c, children[i]));
    }
    // Asked ahead of children kept, or of windows that are no children of the root any more: let go. A tree
    // read before changes already told may lack children asked about since: theirs wait for the next read.
    if (!m_structureOwed)
        dropAttributesAhead();
    // Children gone since are forgotten; when every child kept is still there, none is.
    if (m_rootChildState.size() > std::size_t(childCount) - asked.size())
        std::erase_if(m_rootChildState, [&](const auto& entry) { return !rootChildren.contains(entry.first); });

    // Each client's top-level window: its frame under a window manager, itself otherwise.
    const WindowTable clientOfTopLevel = topLevelsOf(clients, rootChildren);

    for (const auto& [index, cookie] : asked) {
        auto attributes = own(xcb_get_window_attributes_reply(c, cookie, nullptr));
        if (!attributes) // gone meanwhile
            continue;
        states[std::size_t(index)] = &(m_rootChildState[children[index]] =
            RootChild{attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT, bool(attributes->override_redirect),
                      attributes->map_state == XCB_MAP_STATE_VIEWABLE, attributes->your_event_mask});
    }

    m_structure.clear();
    std::vector<std::pair<xcb_window_t, xcb_window_t>> clientOf;
    std::size_t listedWithAncestry = 0;
    for (int i = childCount - 1; i >= 0; --i) { // top of the stack first
        RootChild* state = states[std::size_t(i)];
        if (!state || !state->mapped || !state->inputOutput)
            continue;
        ListedWindow listed;
        listed.frame = children[i];
        listed.overrideRedirect = state->overrideRedirect;
        if (const std::optional<xcb_window_t> client = clientOfTopLevel.find(children[i]))
            listed.client = *client;
        else if (!clients || listed.overrideRedirect)
            listed.client = children[i];
        else
            continue; // a window manager's own window: frames of withdrawn clients, its menus' holders
        if (noteListed(listed, *state, clientOf))
            ++listedWithAncestry;
        m_structure.push_back(listed);
    }
    m_clientOf.assign(std::move(clientOf));
    // A stacking read before changes already told lacks the windows they made: what is kept of those stays.
    if (m_structureOwed)
        return true;
    // Windows no longer listed are forgotten (a window that comes back is watched anew).
    // Every window noted is watched: with as many watched, no other is.
    if (m_watched.size() > m_clientOf.size())
        std::erase_if(m_watched, [&](xcb_window_t window) { return !m_clientOf.contains(window); });
    // Likewise, with as many clients' places kept as listed clients have, none is of a client gone.
    if (m_ancestry.size() > listedWithAncestry)
        std::erase_if(m_ancestry, [&](const auto& entry) { return !m_clientOf.contains(entry.first); });
    return true;
}

bool EwmhWindowList::noteListed(const ListedWindow& listed, RootChild& state,
                                std::vector<std::pair<xcb_window_t, xcb_window_t>>& clientOf) {
    // Changes are watched before the reads go out, so none made after them goes unnoticed. A window is
    // watched once: the frame while it stays a child of the root, the client and the windows between the two
    // while the client keeps its place in the tree.
    clientOf.emplace_back(listed.frame, listed.client);
    if (!state.watched) {
        watch(listed.frame, state.ourEventMask);
        state.watched = true;
    }
    if (listed.client == listed.frame)
        return false;
    clientOf.emplace_back(listed.client, listed.client);
    const auto ancestry = m_ancestry.find(listed.client);
    if (ancestry == m_ancestry.end()) {
        watch(listed.client, 0);
        return false;
    }
    // A window between the two that moves moves the client on the screen too.
    for (xcb_window_t holder : ancestry->second.holders)
        clientOf.emplace_back(holder, listed.client);
    if (ancestry->second.watched)
        return true;
    watch(listed.client, 0);
    for (xcb_window_t holder : ancestry->second.holders)
        watch(holder, 0);
    ancestry->second.watched = true;
    return true;
}

EwmhWindowList::WindowTable EwmhWindowList::topLevelsOf(const std::optional<std::vector<std::uint32_t>>& clients,
                                                        const WindowTable& rootChildren) {
    WindowTable clientOfTopLevel;
    if (!clients)
        return clientOfTopLevel;
    // A client keeps its place in the tree until it or a window holding it is reparented or destroyed, which
    // the server tells of; only clients new to the list, or whose top-level is no longer the root's, are
    // walked up again.
    // A client found gone stays listed until the window manager has seen it go, which may take a while;
    // it is not asked again meanwhile (a window's number is not given to another while it is listed).
    std::erase_if(m_goneClients, [&](xcb_window_t window) {
        return std::find(clients->begin(), clients->end(), window) == clients->end();
    });
    // Each client's entry in the list's order; the places still kept are taken as they are looked at, the
    // others once the walk is done.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> entries(clients->size(), {XCB_WINDOW_NONE, XCB_WINDOW_NONE});
    std::vector<std::size_t> lookedUpAfter;
    std::vector<std::uint32_t> walked;
    for (std::size_t i = 0; i < clients->size(); ++i) {
        const std::uint32_t client = (*clients)[i];
        const auto it = m_ancestry.find(client);
        if (it != m_ancestry.end() && rootChildren.contains(it->second.topLevel)) {
            entries[i] = {it->second.topLevel, client};
            continue;
        }
        lookedUpAfter.push_back(i);
        if (!m_goneClients.count(client))
            walked.push_back(client);
    }
    if (!walked.empty()) {
        std::unordered_map<xcb_window_t, std::vector<xcb_window_t>> between;
        const auto isRootChild = [&](xcb_window_t window) { return rootChildren.contains(window); };
        std::vector<xcb_window_t> gone;
        for (const auto& [topLevel, client] : clientsByTopLevel(m_connection, walked, &between, isRootChild, &gone))
            m_ancestry[client] = Ancestry{topLevel, std::move(between[client])};
        m_goneClients.insert(gone.begin(), gone.end());
    }
    for (std::size_t i : lookedUpAfter)
        if (const auto it = m_ancestry.find((*clients)[i]); it != m_ancestry.end())
            entries[i] = {it->second.topLevel, (*clients)[i]};
    std::erase_if(entries, [](const auto& entry) { return entry.second == XCB_WINDOW_NONE; });
    clientOfTopLevel.assign(std::move(entries));
    return clientOfTopLevel;
}

void EwmhWindowList::forgetAncestry(xcb_window_t window) {
    std::erase_if(m_ancestry, [&](const auto& entry) {
        const Ancestry& a = entry.second;
        return entry.first == window || a.topLevel == window ||
               std::find(a.holders.begin(), a.holders.end(), window) != a.holders.end();
    });
}

Value EwmhWindowList::assembleList() {
    // Only the records of windows an event named since are read again, all in one round trip.
    // The records kept as they are, by the listed window's place (none for one read now): a kept record
    // stays where it is while others are added or forgotten.
    std::vector<PendingRecord> pending;
    std::vector<const KeptRecord*> keptAsItIs(m_structure.size(), nullptr);
    for (std::size_t i = 0; i < m_structure.size(); ++i) {
        const ListedWindow& listed = m_structure[i];
        auto kept = m_kept.find(listed.client);
        if (kept != m_kept.end() && (m_staleRecords.empty() || !m_staleRecords.count(listed.client)) &&
            kept->second.frame == listed.frame && kept->second.overrideRedirect == listed.overrideRedirect) {
            keptAsItIs[i] = &kept->second;
            continue;
        }
        PendingRecord record;
        record.client = listed.client;
        record.frame = listed.frame;
        record.overrideRedirect = listed.overrideRedirect;
        record.viewable = true;
        pending.push_back(record);
    }
    m_staleRecords.clear();
    if (!pending.empty())
        readRecords(pending);
    // Asked ahead of windows the list does not hold (yet): let go, asked again once listed; unless the list was
    // read before changes already told, which the next read takes in.
    if (!m_structureOwed)
        dropRecordsAhead();

    // Every listed client has its record kept now: with as many kept, none is of a window gone.
    if (m_kept.size() > m_structure.size() && !m_structureOwed)
        std::erase_if(m_kept, [&](const auto& entry) { return !m_clientOf.contains(entry.first); });
    Value::Array list;
    list.reserve(m_structure.size());
    m_layered.clear();
    for (std::size_t i = 0; i < m_structure.size(); ++i) {
        const KeptRecord& kept = keptAsItIs[i] ? *keptAsItIs[i] : m_kept[m_structure[i].client];
        if (kept.record)
            list.push_back(*kept.record);
        if (kept.layered)
            m_layered.push_back(*kept.layered);
    }
    return Value(std::move(list));
}

void EwmhWindowList::readRecords(std::vector<PendingRecord>& pending) {
    RecordReader reader(m_connection);
    for (PendingRecord& record : pending) {
        if (std::optional<PendingRecord> ahead = takeRecordAhead(record))
            record = *ahead;
        else
            reader.request(record);
    }
    for (PendingRecord& record : pending) {
        KeptRecord kept{record.frame, record.overrideRedirect, reader.collect(record), std::nullopt,
                        record.geometry.sequence};
        if (kept.record)
            if (const auto number = (*kept.record)[WindowKeys::number].asInteger())
                kept.layered = LayeredWindow{std::uint32_t(*number),
                                             int((*kept.record)[WindowKeys::layer].asInteger().value_or(0))};
        m_kept[record.client] = std::move(kept);
    }
}

void EwmhWindowList::noteTakenOn(const xcb_generic_event_t& event) {
    // A window moved from the root into one of its children is a client the window manager takes on: where it
    // hangs is known from the event, and its record can be asked for before the list names it.
    const auto& reparented = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
    const xcb_window_t root = m_connection.root();
    const auto isRootChild = [&](xcb_window_t window) {
        return m_rootChildState.count(window) || m_attributesAhead.count(window) ||
               std::find(m_madeRootChildren.begin(), m_madeRootChildren.end(), window) != m_madeRootChildren.end();
    };
    if (reparented.event == root && reparented.parent != root && !reparented.override_redirect &&
        isRootChild(reparented.parent))
        m_takenOn.emplace_back(reparented.window, reparented.parent);
}

void EwmhWindowList::askAhead() {
    // The first read reads whole.
    if (!m_list || !m_connection.isConnected()) {
        m_madeRootChildren.clear();
        m_takenOn.clear();
        return;
    }
    xcb_connection_t* c = m_connection.raw();
    const std::size_t recordsBefore = m_recordsAhead.size();
    const std::size_t attributesBefore = m_attributesAhead.size();
    const bool structureAsked = m_structureStale && !m_structureAhead && m_windowManagerRuns.has_value();
    if (structureAsked) {
        StructureAhead ahead;
        ahead.tree = xcb_query_tree(c, m_connection.root());
        if (*m_windowManagerRuns)
            ahead.clients = m_connection.requestProperty(
                m_connection.root(), m_connection.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        m_structureAhead = ahead;
    }
    for (xcb_window_t child : std::exchange(m_madeRootChildren, {}))
        if (!m_rootChildState.count(child) && !m_attributesAhead.count(child))
            m_attributesAhead.emplace(child, xcb_get_window_attributes(c, child));
    for (const auto& [client, frame] : std::exchange(m_takenOn, {})) {
        if (!m_ancestry.count(client))
            m_ancestry[client] = Ancestry{frame, {}};
        askRecordAhead(client, frame, false);
    }
    for (xcb_window_t client : m_staleRecords)
        if (const auto kept = m_kept.find(client); kept != m_kept.end())
            askRecordAhead(client, kept->second.frame, kept->second.overrideRedirect);
    if (structureAsked || m_recordsAhead.size() != recordsBefore || m_attributesAhead.size() != attributesBefore) {
        if (m_connection.noticesPaced())
            m_answerMark.markRequestsSent();
        xcb_flush(c);
    }
}

void EwmhWindowList::askRecordAhead(xcb_window_t client, xcb_window_t frame, bool overrideRedirect) {
    if (m_recordsAhead.count(client))
        return;
    // Watched before it is read, as a listed window is: a change after the read is told.
    watch(client, 0);
    PendingRecord record;
    record.client = client;
    record.frame = frame;
    record.overrideRedirect = overrideRedirect;
    record.viewable = true;
    RecordReader(m_connection).request(record);
    m_recordsAhead.emplace(client, record);
}

void EwmhWindowList::structureChanged(const xcb_generic_event_t* event) {
    m_structureStale = true;
    if (!m_structureAhead || (event && sentBeforeRequest(*event, m_structureAhead->tree.sequence)))
        return;
    if (event && m_connection.noticesPaced())
        m_structureAhead->overtaken = true;
    else
        dropStructureAhead();
}

void EwmhWindowList::dropStructureAhead() {
    if (!m_structureAhead)
        return;
    xcb_discard_reply(m_connection.raw(), m_structureAhead->tree.sequence);
    if (m_structureAhead->clients)
        xcb_discard_reply(m_connection.raw(), m_structureAhead->clients->sequence);
    m_structureAhead.reset();
}

void EwmhWindowList::dropAttributeAhead(xcb_window_t child) {
    const auto it = m_attributesAhead.find(child);
    if (it == m_attributesAhead.end())
        return;
    xcb_discard_reply(m_connection.raw(), it->second.sequence);
    m_attributesAhead.erase(it);
    m_attributesOvertaken.erase(child);
}

void EwmhWindowList::dropRecordAhead(xcb_window_t client) {
    const auto it = m_recordsAhead.find(client);
    if (it == m_recordsAhead.end())
        return;
    RecordReader::discard(m_connection.raw(), it->second);
    m_recordsAhead.erase(it);
    m_recordsOvertaken.erase(client);
}

void EwmhWindowList::dropAheadOf(xcb_window_t window, const xcb_generic_event_t& event) {
    // Paced, they are kept as overtaken: they may still serve a read before the next hand-out of events.
    const bool paced = m_connection.noticesPaced();
    if (const auto attributes = m_attributesAhead.find(window);
        attributes != m_attributesAhead.end() && !sentBeforeRequest(event, attributes->second.sequence)) {
        if (paced)
            m_attributesOvertaken.insert(window);
        else
            dropAttributeAhead(window);
    }
    // A record is of its client, and of the frame that holds it (its place, its opacity).
    std::vector<xcb_window_t> stale;
    for (const auto& [client, record] : m_recordsAhead)
        if ((client == window || record.frame == window) && !sentBeforeRequest(event, record.geometry.sequence))
            stale.push_back(client);
    for (xcb_window_t client : stale)
        if (paced)
            m_recordsOvertaken.insert(client);
        else
            dropRecordAhead(client);
}

std::optional<xcb_get_window_attributes_cookie_t> EwmhWindowList::takeAttributesAhead(xcb_window_t child) {
    if (m_attributesAhead.empty())
        return std::nullopt;
    const auto it = m_attributesAhead.find(child);
    if (it == m_attributesAhead.end())
        return std::nullopt;
    const xcb_get_window_attributes_cookie_t cookie = it->second;
    m_attributesAhead.erase(it);
    if (m_attributesOvertaken.erase(child) > 0) {
        if (!takesOvertakenAnswer(cookie.sequence)) {
            xcb_discard_reply(m_connection.raw(), cookie.sequence);
            return std::nullopt;
        }
        m_owedRootChildren.push_back(child);
        owe();
    }
    return cookie;
}

std::optional<PendingRecord> EwmhWindowList::takeRecordAhead(const PendingRecord& wanted) {
    const auto it = m_recordsAhead.find(wanted.client);
    if (it == m_recordsAhead.end())
        return std::nullopt;
    PendingRecord ahead = it->second;
    m_recordsAhead.erase(it);
    const bool overtaken = m_recordsOvertaken.erase(wanted.client) > 0;
    if (ahead.frame == wanted.frame && ahead.overrideRedirect == wanted.overrideRedirect &&
        (!overtaken || takesOvertakenAnswer(ahead.geometry.sequence))) {
        if (overtaken) {
            m_owedRecords.push_back(wanted.client);
            owe();
        }
        return ahead;
    }
    RecordReader::discard(m_connection.raw(), ahead);
    return std::nullopt;
}

bool EwmhWindowList::takesOvertakenAnswer(std::uint32_t sequence) {
    return !m_readingCurrent && m_connection.noticesPaced() && m_answerMark.answered(sequence);
}

void EwmhWindowList::owe() {
    // The events are handed out at the end of the rest at the latest, with or without new ones.
    m_connection.followUpAfterRest();
}

Value EwmhWindowList::currentWindows() {
    const bool wasCurrent = std::exchange(m_readingCurrent, true);
    settleOwedNow();
    Value list = onScreenWindows();
    m_readingCurrent = wasCurrent;
    return list;
}

void EwmhWindowList::settleOwed() {
    // Events handed out during a rest (those a read took in ahead) leave it owed until the rest's end.
    if (m_connection.resting()) {
        if (owesRead())
            m_connection.followUpAfterRest();
        return;
    }
    settleOwedNow();
}

void EwmhWindowList::settleOwedNow() {
    dropOvertakenAhead();
    bool stacking = std::exchange(m_structureOwed, false);
    for (xcb_window_t child : std::exchange(m_owedRootChildren, {}))
        if (m_rootChildState.erase(child) > 0) { // asked what it is anew, unless gone meanwhile
            m_madeRootChildren.push_back(child);
            stacking = true;
        }
    bool inPlace = false;
    for (xcb_window_t client : std::exchange(m_owedRecords, {}))
        if (m_kept.count(client)) {
            m_staleRecords.insert(client);
            inPlace = true;
        }
    if (!stacking && !inPlace)
        return;
    if (stacking) {
        m_structureStale = true;
        noteStackingChange();
    } else
        ++m_changes;
    if (m_changesObserver)
        m_changesObserver(stacking ? WindowListChange::stacking : WindowListChange::inPlace);
}

void EwmhWindowList::dropOvertakenAhead() {
    if (m_structureAhead && m_structureAhead->overtaken)
        dropStructureAhead();
    for (xcb_window_t child : std::exchange(m_attributesOvertaken, {}))
        dropAttributeAhead(child);
    for (xcb_window_t client : std::exchange(m_recordsOvertaken, {}))
        dropRecordAhead(client);
}

void EwmhWindowList::dropAllAhead() {
    if (!m_connection.isConnected())
        return;
    dropStructureAhead();
    dropAttributesAhead();
    dropRecordsAhead();
}

void EwmhWindowList::dropAttributesAhead() {
    for (const auto& [window, cookie] : std::exchange(m_attributesAhead, {}))
        xcb_discard_reply(m_connection.raw(), cookie.sequence);
    m_attributesOvertaken.clear();
}

void EwmhWindowList::dropRecordsAhead() {
    for (const auto& [client, record] : std::exchange(m_recordsAhead, {}))
        RecordReader::discard(m_connection.raw(), record);
    m_recordsOvertaken.clear();
}

Value EwmhWindowList::windowRecord(std::uint32_t windowNumber) {
    if (!m_connection.isConnected())
        return Value();
    xcb_connection_t* c = m_connection.raw();
    auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windowNumber), nullptr));
    if (!attributes || windowNumber == m_connection.root())
        return Value(Value::Array{});
    PendingRecord record;
    record.client = windowNumber;
    record.frame = windowNumber;
    record.overrideRedirect = attributes->override_redirect;
    record.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // The frame carries the opacity a window manager copies there.
    const std::optional<xcb_window_t> frame = m_connection.topLevelOf(windowNumber);
    if (!frame)
        return Value(Value::Array{});
    record.frame = *frame;
    RecordReader reader(m_connection);
    reader.request(record);
    Value::Array list;
    if (auto value = reader.collect(record))
        list.push_back(std::move(*value));
    return Value(std::move(list));
}

std::optional<WindowImage> EwmhWindowList::windowImage(std::uint32_t windowNumber, const WindowRect& area) {
    return m_capture.capture(windowNumber, area);
}

int EwmhWindowList::restack(std::uint32_t windowNumber, std::uint32_t stackMode) {
    if (!m_connection.isConnected())
        return restackUnsupported;
    xcb_connection_t* c = m_connection.raw();
    // A window that is gone answers the attributes request with the server's error, which the caller logs.
    // The request to the window manager goes out behind it at once, so the whole costs one round trip; a
    // message about a gone window is ignored by the window manager.
    const xcb_get_window_attributes_cookie_t exists = xcb_get_window_attributes(c, windowNumber);
    // Source 2: a pager-like tool asks, which window managers honour; no sibling, the given detail. The
    // focus stays where it is, unlike an activation.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowNumber;
    message.type = m_connection.atom("_NET_RESTACK_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_WINDOW_NONE;
    message.data.data32[2] = stackMode;
    // Sent to the root window, which always exists: nothing to wait for.
    xcb_send_event(c, 0, m_connection.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    xcb_generic_error_t* error = nullptr;
    free(xcb_get_window_attributes_reply(c, exists, &error));
    if (error) {
        const int code = error->error_code;
        free(error);
        return code;
    }
    return 0;
}

int EwmhWindowList::restackAbove(std::uint32_t windowNumber) { return restack(windowNumber, XCB_STACK_MODE_ABOVE); }

int EwmhWindowList::restackBelow(std::uint32_t windowNumber) { return restack(windowNumber, XCB_STACK_MODE_BELOW); }

bool EwmhWindowList::clientTakesPoint(xcb_window_t client, RootPoint point) {
    xcb_connection_t* c = m_connection.raw();
    const auto at = xcb_translate_coordinates(c, m_connection.root(), client, std::int16_t(point.x), std::int16_t(point.y));
    const auto size = xcb_get_geometry(c, client);
    const auto shadow = m_connection.requestProperty(client, m_connection.atom(clientShadowProperty), XCB_ATOM_CARDINAL, 4);
    auto inClient = own(xcb_translate_coordinates_reply(c, at, nullptr));
    auto geometry = own(xcb_get_geometry_reply(c, size, nullptr));
    auto shadowReply = xproperty::propertyReply(c, shadow);
    if (!inClient || !geometry)
        return false; // gone meanwhile
    const RootRect clientRect{0, 0, double(geometry->width), double(geometry->height)};
    const RootPoint local{double(inClient->dst_x), double(inClient->dst_y)};
    if (!clientRect.contains(local))
        return true; // on the window manager's frame: its title bar and borders are the window's too
    // The shadow a client draws around its own decorations is not the window: a click there passes on.
    if (!visibleWindowRect(clientRect, std::nullopt, xproperty::cardinalList(shadowReply.get())).contains(local))
        return false;
    // A client that lets input through its own window passes the click on, whatever its frame does.
    return inputRegionHolds(c, client, inClient->dst_x, inClient->dst_y);
}

std::optional<std::uint32_t> EwmhWindowList::windowNumberAt(WindowPoint point, std::uint32_t below) {
    if (!m_connection.isConnected() || !m_connection.shapeEventBase())
        return std::nullopt;
    xcb_connection_t* c = m_connection.raw();
    const xcb_window_t root = m_connection.root();
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int childCount = xcb_query_tree_children_length(tree.get());
    const std::optional<std::vector<std::uint32_t>> clients = managedClients(m_connection);
    const auto clientOfTopLevel = clientsByTopLevel(m_connection, clients);

    std::optional<xcb_window_t> belowTop;
    if (below != 0) {
        belowTop = m_connection.topLevelOf(below);
        if (!belowTop)
            return 0; // nothing lies behind a window that is gone
    }
    const RootPoint rootPoint = m_connection.serverToRoot(point);
    const double rootX = rootPoint.x;
    const double rootY = rootPoint.y;

    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < childCount; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
        geometryCookies.push_back(xcb_get_geometry(c, children[i]));
    }
    bool searching = below == 0;
    std::optional<std::uint32_t> found = 0;
    for (int i = childCount - 1; i >= 0; --i) { // top of the stack first
        auto attributes = own(xcb_get_window_attributes_reply(c, attributeCookies[std::size_t(i)], nullptr));
        auto geometry = own(xcb_get_geometry_reply(c, geometryCookies[std::size_t(i)], nullptr));
        if (found && *found != 0)
            continue; // drain the remaining replies
        if (!searching) {
            searching = children[i] == *belowTop;
            continue;
        }
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        xcb_window_t client = 0;
        if (auto it = clientOfTopLevel.find(children[i]); it != clientOfTopLevel.end())
            client = it->second;
        else if (!clients || attributes->override_redirect)
            client = children[i];
        else
            continue;
        const int x = int(std::floor(rootX)) - geometry->x;
        const int y = int(std::floor(rootY)) - geometry->y;
        const int border = geometry->border_width;
        if (x < -border || y < -border || x >= geometry->width + border || y >= geometry->height + border)
            continue;
        if (!inputRegionHolds(c, children[i], x, y))
            continue;
        if (!clientTakesPoint(client, RootPoint{std::floor(rootX), std::floor(rootY)}))
            continue;
        found = client;
    }
    return found;
}

} // namespace nokto
