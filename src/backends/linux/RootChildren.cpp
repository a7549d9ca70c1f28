#include "backends/linux/RootChildren.h"

#include "backends/linux/StackingOrder.h"
#include "backends/linux/XEventOrder.h"
#include "backends/linux/XReply.h"

#include <algorithm>
#include <optional>

namespace nokto {

namespace {

// The root's child whose place in the stacking an event may have changed; none for other events.
std::optional<xcb_window_t> restackedRootChild(const xcb_generic_event_t& event, xcb_window_t root) {
    switch (event.response_type & 0x7F) {
    case XCB_CREATE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event); e.parent == root)
            return e.window;
        return std::nullopt;
    case XCB_DESTROY_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event); e.event == root)
            return e.window;
        return std::nullopt;
    case XCB_REPARENT_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event); e.event == root)
            return e.window;
        return std::nullopt;
    case XCB_CONFIGURE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event); e.event == root)
            return e.window;
        return std::nullopt;
    case XCB_CIRCULATE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_circulate_notify_event_t&>(event); e.event == root)
            return e.window;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

const std::vector<xcb_window_t>& RootChildren::bottomToTop() const {
    // Read once, then followed from the notices the server sends after the read (events still unread need
    // not be looked at: each look reads the socket, and each such event is followed once handed out).
    if (m_known)
        return m_children;
    const xcb_window_t root = m_connection.root();
    m_children.clear();
    xcb_connection_t* c = m_connection.raw();
    const xcb_query_tree_cookie_t cookie = xcb_query_tree(c, root);
    auto tree = own(xcb_query_tree_reply(c, cookie, nullptr));
    if (!tree)
        return m_children;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    m_children.assign(children, children + xcb_query_tree_children_length(tree.get()));
    m_readAs = cookie.sequence;
    m_known = true;
    return m_children;
}

bool RootChildren::standBelowAll(const std::vector<xcb_window_t>& windows, const std::vector<xcb_window_t>& ours) const {
    const std::vector<xcb_window_t>& children = bottomToTop();
    const auto lowestOfOurs = std::find_first_of(children.begin(), children.end(), ours.begin(), ours.end());
    if (lowestOfOurs == children.end())
        return false; // the order could not be read, or none of ours is in it
    return std::none_of(windows.begin(), windows.end(), [&](xcb_window_t window) {
        return std::find(lowestOfOurs, children.end(), window) != children.end();
    });
}

void RootChildren::follow(const xcb_generic_event_t& event, const std::function<bool(xcb_window_t)>& isOurs) {
    if (const auto child = restackedRootChild(event, m_connection.root()); child && isOurs(*child))
        m_known = false;
    if (m_known && !sentBeforeRequest(event, m_readAs))
        followStacking(event);
    followRootChildMapping(event);
}

void RootChildren::followStacking(const xcb_generic_event_t& event) {
    // As the server stacks them: a window made or reparented to the root goes on top of its siblings, one
    // configured goes directly above the sibling named (at the bottom with none), one circulated to the top
    // or the bottom. A notice naming a window or sibling not kept makes the order be read again.
    const xcb_window_t root = m_connection.root();
    switch (event.response_type & 0x7F) {
    case XCB_CREATE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event); e.parent == root)
            moveToTop(e.window);
        break;
    case XCB_DESTROY_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event); e.event == root)
            remove(e.window);
        break;
    case XCB_REPARENT_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event); e.event == root) {
            if (e.parent == root)
                moveToTop(e.window);
            else
                remove(e.window);
        }
        break;
    case XCB_CONFIGURE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event); e.event == root) {
            if (e.above_sibling == XCB_WINDOW_NONE)
                restack(e.window, std::nullopt, false);
            else
                restack(e.window, e.above_sibling, true);
        }
        break;
    case XCB_CIRCULATE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_circulate_notify_event_t&>(event); e.event == root)
            restack(e.window, std::nullopt, e.place == XCB_PLACE_ON_TOP);
        break;
    default:
        break;
    }
}

void RootChildren::restack(xcb_window_t window, std::optional<xcb_window_t> sibling, bool above) {
    if (!restackWithin(m_children, window, sibling, above))
        m_known = false;
}

void RootChildren::moveToTop(xcb_window_t window) {
    std::erase(m_children, window);
    m_children.push_back(window);
}

void RootChildren::remove(xcb_window_t window) { std::erase(m_children, window); }

void RootChildren::followRootChildMapping(const xcb_generic_event_t& event) {
    // A window is made unmapped; one that comes to the root by a reparent keeps a state not told here, and
    // counts as mapped until it says otherwise.
    const xcb_window_t root = m_connection.root();
    switch (event.response_type & 0x7F) {
    case XCB_CREATE_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_create_notify_event_t&>(event); e.parent == root)
            m_unmapped.insert(e.window);
        break;
    case XCB_MAP_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_map_notify_event_t&>(event); e.event == root)
            m_unmapped.erase(e.window);
        break;
    case XCB_UNMAP_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event); e.event == root)
            m_unmapped.insert(e.window);
        break;
    case XCB_DESTROY_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event); e.event == root)
            m_unmapped.erase(e.window);
        break;
    case XCB_REPARENT_NOTIFY:
        if (const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event); e.event == root)
            m_unmapped.erase(e.window);
        break;
    default:
        break;
    }
}

} // namespace nokto
