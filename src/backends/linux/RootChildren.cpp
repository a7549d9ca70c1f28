#include "backends/linux/RootChildren.h"

#include "backends/linux/XReply.h"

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
    // Only the order of our own panels among themselves is read from it, and that changes only when one of
    // them is made, destroyed or restacked: by us, which marks the order read last stale at once, or by
    // another program, whose event the loop hands out before the next step. Foreign windows moving or
    // restacking leave it as it is, and events still unread need not be looked at (each look reads the
    // socket).
    if (m_known)
        return m_children;
    const xcb_window_t root = m_connection.root();
    m_children.clear();
    m_known = false;
    xcb_connection_t* c = m_connection.raw();
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return m_children;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    m_children.assign(children, children + xcb_query_tree_children_length(tree.get()));
    m_known = true;
    return m_children;
}

void RootChildren::follow(const xcb_generic_event_t& event, const std::function<bool(xcb_window_t)>& isOurs) {
    if (const auto child = restackedRootChild(event, m_connection.root()); child && isOurs(*child))
        m_known = false;
    followRootChildMapping(event);
}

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
