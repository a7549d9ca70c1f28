#pragma once

// Our own top-level windows made elsewhere (Qt windows), each placed at a panel level. The window manager
// manages them and ignores restacks of its frames by others, so each carries its level in the panel level
// property, which makes the window list and our panels' order treat it as a window of that layer, and the
// window manager is asked to keep it above ordinary windows (the EWMH "above" state, asked again each time
// the window is shown).

#include "backends/linux/EwmhWindowList.h"
#include "backends/linux/XConnection.h"

#include <map>

namespace nokto {

class OwnWindowLevels {
public:
    OwnWindowLevels(XConnection& connection, EwmhWindowList& windowList)
        : m_connection(connection), m_windowList(windowList) {}

    bool empty() const { return m_ownWindows.empty(); }
    // Writes the window's level; the window manager is asked to keep it above once it shows in the list.
    void place(xcb_window_t window, int level);
    // Takes back the level and the asking, for a window placed before.
    void forget(xcb_window_t window);
    // Asks again for the windows shown anew; forgets the asking for the hidden ones.
    void keepOwnWindowsAbove(const Value& list);

private:
    // Whether the window manager was asked to keep the window above since it was last shown.
    struct OwnWindow {
        int level = 0;
        bool aboveAsked = false;
    };

    // Asks the window manager to add or remove the "above" state of a client window.
    void requestAbove(xcb_window_t window, bool above);

    XConnection& m_connection;
    EwmhWindowList& m_windowList;
    std::map<xcb_window_t, OwnWindow> m_ownWindows;
};

} // namespace nokto
