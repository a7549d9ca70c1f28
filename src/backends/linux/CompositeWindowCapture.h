#pragma once

#include "backends/linux/XConnection.h"
#include "platform/WindowList.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

namespace nokto {

// Captures a rectangle of a client window's own pixels through XComposite, whatever lies over it.
//
// A compositing manager redirects only the top-level frames, and without one nothing is redirected at all,
// so the client window itself is redirected (automatic mode: the server still paints it as before) from its
// first capture on; the window's content then lives in a pixmap of its own, which our black over it never
// reaches. The pixmap is named for each capture and read with GetImage. A window not captured for a while
// is given back when the next capture runs. Safe to call from a background queue: it uses only xcb, which
// is thread-safe, and its own lock.
class CompositeWindowCapture {
public:
    explicit CompositeWindowCapture(XConnection& connection) : m_connection(connection) {}
    ~CompositeWindowCapture();
    CompositeWindowCapture(const CompositeWindowCapture&) = delete;
    CompositeWindowCapture& operator=(const CompositeWindowCapture&) = delete;

    // The area (window-server coordinates) of the window, RGBA8, transparent where it misses the window;
    // none when the window is gone, unmapped or missed entirely, or the server lacks XComposite.
    std::optional<WindowImage> capture(std::uint32_t window, const WindowRect& area);

private:
    using Clock = std::chrono::steady_clock;

    bool ensureRedirected(std::uint32_t window);
    void releaseIdle(Clock::time_point now);

    XConnection& m_connection;
    std::mutex m_lock;
    std::map<std::uint32_t, Clock::time_point> m_redirected; // window to its last capture
};

} // namespace nokto
