#pragma once

#include "backends/linux/XConnection.h"
#include "platform/RunLoop.h"

#include <memory>

namespace nokto {

// One panel of ours holding the keyboard: it gets the focus and an active keyboard grab, so the keys reach
// it even after the window manager gave the focus to a window that opened meanwhile (our override-redirect
// panels are none of its business). A grab another client holds (a menu closing) is asked for again a moment
// later, for a few seconds. The holder is told on the connection, where the key watch reads whose keys
// these are.
class KeyboardHold {
public:
    KeyboardHold(XConnection& connection, RunLoop& runLoop);
    ~KeyboardHold();
    KeyboardHold(const KeyboardHold&) = delete;
    KeyboardHold& operator=(const KeyboardHold&) = delete;

    // Gives the keyboard to this window (a mapped window of ours), taking it from a previous holder.
    void hold(xcb_window_t window);
    // Lets the keyboard go when this window holds it.
    void release(xcb_window_t window);
    xcb_window_t holder() const { return m_window; }

private:
    bool grab();
    // Asks again every tenth of a second for three seconds.
    void retryLater();

    XConnection& m_connection;
    RunLoop& m_runLoop;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_grabbed = false;
    int m_retriesLeft = 0;
    std::unique_ptr<Timer> m_retry;
    static constexpr int retries = 30;
    static constexpr Seconds retryInterval = 0.1;
};

} // namespace nokto
