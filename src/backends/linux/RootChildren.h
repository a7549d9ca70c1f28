#pragma once

// The root window's children as keeping our panels in order needs them: their stacking, read from the
// server only after it may have changed, and which of them are unmapped.

#include "backends/linux/XConnection.h"

#include <functional>
#include <unordered_set>
#include <vector>

namespace nokto {

class RootChildren {
public:
    explicit RootChildren(XConnection& connection) : m_connection(connection) {}

    // The root's children bottom to top, read again only after one of our panels was made, destroyed or
    // restacked.
    const std::vector<xcb_window_t>& bottomToTop() const;
    // One of our panels was made, destroyed or restacked by us: the order read last is stale at once, as the
    // server's notice of it may still be on its way.
    void markStale() { m_known = false; }
    // Follows the server's notices of the root's children: the order goes stale when one of ours (`isOurs`)
    // changed its place, and the unmapped ones are kept.
    void follow(const xcb_generic_event_t& event, const std::function<bool(xcb_window_t)>& isOurs);
    // Known to be unmapped: its restacks cannot put it over a panel. Children made before we watched count
    // as mapped.
    bool isUnmapped(xcb_window_t window) const { return m_unmapped.count(window) > 0; }

private:
    // Keeps which of the root's children are unmapped, from the server's notices.
    void followRootChildMapping(const xcb_generic_event_t& event);

    XConnection& m_connection;
    mutable std::vector<xcb_window_t> m_children;
    mutable bool m_known = false;
    std::unordered_set<xcb_window_t> m_unmapped;
};

} // namespace nokto
