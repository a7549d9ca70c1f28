/*
 * Gives one window the X input focus and a keyboard grab, and keeps asking on a timer when the
 * grab is refused. `hold` records the window first, since `grab` and the timer both work on
 * `m_window`; `release` undoes all of it.
 */
#include "backends/linux/KeyboardHold.h"

#include "backends/linux/XReply.h"

namespace nokto {

KeyboardHold::KeyboardHold(XConnection& connection, RunLoop& runLoop) : m_connection(connection), m_runLoop(runLoop) {}

KeyboardHold::~KeyboardHold() { release(m_window); }

void KeyboardHold::hold(xcb_window_t window) {
    if (!m_connection.isConnected() || window == XCB_WINDOW_NONE)
        return;
    m_window = window;
    m_connection.setKeyboardHolder(window);
    xcb_set_input_focus(m_connection.raw(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    if (!grab())
        retryLater();
}

void KeyboardHold::release(xcb_window_t window) {
    // A late release from an earlier holder does nothing, so it cannot take the keyboard from the
    // present one.
    if (window == XCB_WINDOW_NONE || window != m_window)
        return;
    if (m_retry)
        m_retry->invalidate();
    m_retry.reset();
    if (m_grabbed)
        xcb_ungrab_keyboard(m_connection.raw(), XCB_CURRENT_TIME);
    m_grabbed = false;
    m_window = XCB_WINDOW_NONE;
    m_connection.setKeyboardHolder(XCB_WINDOW_NONE);
    // The ungrab has no reply to wait for, so it is pushed out here.
    m_connection.flush();
}

bool KeyboardHold::grab() {
    xcb_connection_t* c = m_connection.raw();
    // Every key goes to the holder, whichever of our windows has the focus.
    auto reply = own(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, m_window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    m_grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    return m_grabbed;
}

void KeyboardHold::retryLater() {
    m_retriesLeft = retries;
    if (m_retry)
        m_retry->invalidate();
    m_retry = m_runLoop.makeTimer(retryInterval, TimerRepeat::repeating, 0.02, [this] {
        // A later `hold` may have succeeded meanwhile, in which case the timer just stops.
        if (m_grabbed || grab()) {
            m_retry->invalidate();
        } else if (--m_retriesLeft <= 0) {
            // After the thirtieth refusal asking ends, but `m_window` remains the holder until
            // released.
            m_retry->invalidate();
            m_connection.log("x11: another program keeps the keyboard; keys reach our panel only while it has the focus");
        }
    });
}

} // namespace nokto
