#pragma once

#include "backends/linux/XConnection.h"

#include <xcb/xcb.h>

#include <optional>
#include <set>

namespace nokto {

// Qt's own connection to the display asks for every property change of the root window, for the work
// area and the window manager's features, and its reading thread wakes for each: a window manager rewrites
// the client list and the stacking for every window that comes or goes. While our connection is paced, Qt's
// stops asking for them; when the pacing ends it asks again, and a work area or feature list that changed
// meanwhile is told to it then, as the server would have.
class ToolkitRootNotices {
public:
    // `toolkit` is Qt's connection (none where Qt does not draw on X: nothing is then changed).
    ToolkitRootNotices(XConnection& ours, xcb_connection_t* toolkit);
    ~ToolkitRootNotices();
    ToolkitRootNotices(const ToolkitRootNotices&) = delete;
    ToolkitRootNotices& operator=(const ToolkitRootNotices&) = delete;

    // Qt's connection, where the program draws with Qt on X.
    static xcb_connection_t* qtConnection();

private:
    void follow(bool paced);
    void takeDown();
    void giveBack();
    void tellMissed();
    void noteRootProperty(const xcb_generic_event_t& event);
    void setToolkitMask(std::uint32_t mask);

    XConnection& m_ours;
    xcb_connection_t* m_toolkit;
    SubscriptionId m_pacing = 0;
    SubscriptionId m_listener = 0;
    xcb_atom_t m_workArea = XCB_ATOM_NONE, m_supported = XCB_ATOM_NONE;
    std::optional<std::uint32_t> m_toolkitMask; // Qt's own mask for the root, read once
    bool m_takenDown = false;                   // Qt's root property changes, while paced
    std::set<xcb_atom_t> m_missed;              // the changes Qt did not hear of meanwhile
};

} // namespace nokto
