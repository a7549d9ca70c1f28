#pragma once

// The root window's children as keeping our panels in order needs them: their stacking, read from the
// server once and then followed from its notices, and which of them are unmapped.

#include "backends/linux/XConnection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace nokto {

class RootChildren {
public:
    explicit RootChildren(XConnection& connection) : m_connection(connection) {}

    // The root's children bottom to top. Read from the server when not known; kept up to date from the
    // server's notices of the children made, destroyed, reparented and restacked since.
    const std::vector<xcb_window_t>& bottomToTop() const;
    // One of our panels was made, destroyed or restacked by us: the order kept is stale at once, as the
    // server's notice of it may still be on its way.
    void markStale() { m_known = false; }
    // Follows the server's notices of the root's children: their stacking, and which are unmapped. A change
    // of one of ours (`isOurs`) makes the order be read again.
    void follow(const xcb_generic_event_t& event, const std::function<bool(xcb_window_t)>& isOurs);
    // Whether none of `windows` stands above the lowest of `ours` among the root's children (a window gone
    // already stands nowhere); false when none of ours is among them.
    bool standBelowAll(const std::vector<xcb_window_t>& windows, const std::vector<xcb_window_t>& ours) const;
    // Known to be unmapped: its restacks cannot put it over a panel. Children made before we watched count
    // as mapped.
    bool isUnmapped(xcb_window_t window) const { return m_unmapped.count(window) > 0; }

private:
    // Keeps which of the root's children are unmapped, from the server's notices.
    void followRootChildMapping(const xcb_generic_event_t& event);
    // Moves a child in the order kept as a notice the server sent after the order was read tells.
    void followStacking(const xcb_generic_event_t& event);
    void restack(xcb_window_t window, std::optional<xcb_window_t> sibling, bool above);
    void moveToTop(xcb_window_t window);
    void remove(xcb_window_t window);

    XConnection& m_connection;
    mutable std::vector<xcb_window_t> m_children;
    mutable bool m_known = false;
    mutable std::uint32_t m_readAs = 0; // the sequence number of the request that read the order
    std::unordered_set<xcb_window_t> m_unmapped;
};

} // namespace nokto
