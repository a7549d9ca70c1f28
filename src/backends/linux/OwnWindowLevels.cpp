/*
 * Records a level for each placed window, writes it as an X property and asks the window manager
 * for the "above" state by client message. place() sends no such request itself: it clears
 * aboveAsked, and the next keepOwnWindowsAbove() that finds the window listed sends it. forget()
 * undoes both.
 */
#include "backends/linux/OwnWindowLevels.h"

#include <algorithm>

namespace nokto {

void OwnWindowLevels::place(xcb_window_t window, int level) {
    OwnWindow& own = m_ownWindows[window];
    own.level = level;
    own.aboveAsked = false;
    const std::int32_t value = level;
    xcb_change_property(m_connection.raw(), XCB_PROP_MODE_REPLACE, window, m_connection.atom(panelLevelProperty),
                        XCB_ATOM_INTEGER, 32, 1, &value);
    m_windowList.ownWindowsChanged();
    m_connection.flush();
}

void OwnWindowLevels::forget(xcb_window_t window) {
    // The record is erased first, so it goes even when the connection is lost and nothing can be
    // sent.
    if (!m_ownWindows.erase(window) || !m_connection.isConnected())
        return;
    // The window may be gone already; the errors that brings are harmless.
    xcb_delete_property(m_connection.raw(), window, m_connection.atom(panelLevelProperty));
    requestAbove(window, false);
    m_windowList.ownWindowsChanged();
    m_connection.flush();
}

void OwnWindowLevels::requestAbove(xcb_window_t window, bool above) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_connection.atom("_NET_WM_STATE");
    message.data.data32[0] = above ? 1 : 0; // add, remove
    message.data.data32[1] = m_connection.atom("_NET_WM_STATE_ABOVE");
    message.data.data32[3] = 1; // from an application
    // The message names the client window but is sent to the root with the substructure masks,
    // which is where a window manager listens for such requests.
    xcb_send_event(m_connection.raw(), 0, m_connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void OwnWindowLevels::keepOwnWindowsAbove(const Value& list) {
    // Without an array the flags stay untouched; otherwise a failed read would look like all
    // windows being hidden.
    if (m_ownWindows.empty() || !list.asArray())
        return;
    const std::vector<EwmhWindowList::LayeredWindow>& listed = m_windowList.layeredWindows();
    for (auto& [window, own] : m_ownWindows) {
        const bool shown = std::any_of(listed.begin(), listed.end(), [&](const EwmhWindowList::LayeredWindow& w) {
            return w.number == window;
        });
        // A window shown again may have lost the state: its toolkit writes the states it knows on showing.
        if (shown && !own.aboveAsked)
            requestAbove(window, true);
        // The flag follows visibility: shown asks once, still shown asks nothing, hidden clears
        // it, shown again asks anew.
        own.aboveAsked = shown;
    }
    m_connection.flush();
}

} // namespace nokto
