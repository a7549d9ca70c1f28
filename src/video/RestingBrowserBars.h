#pragma once

#include "common/WindowInfo.h"
#include "overlay/LitPart.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "video/VideoHub.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace nokto {

// Resting browser bars: while the black is shown with "restBrowserBars" on, a browser window lit as a whole
// keeps only its page lit. The strip of tabs, toolbar and location bar is measured on the accessibility
// queue and kept per window; it lights while the user points at it, has the text focus in it or drags from
// it, goes dark 1.5 s after the last use, and follows a window shown shrunk as a whole. A click on the top
// of a dark browser window counts as a use of its bars. The per-window record is kept in the hub's state
// (`VideoHub::browserBars`); entries of windows that left the window list are dropped, so a window number the
// desktop hands out again never inherits another window's bars.
class RestingBrowserBars {
public:
    // The hub whose lit parts, pointer and bar record this works on.
    void connect(VideoHub& hub);

    // Once per maintenance pass: measures the bars when due and follows their use.
    void restBrowserBars(WallTime now);
    // The lit part with the bars cut off its hole while they rest.
    LitPart restBarsInLitPart(const LitPart& part);
    // The bars of a window at its present size and place (window-server coordinates).
    std::optional<WindowRect> browserBarFrames(const WindowInfo& window) const;
    // A click over a dark window on the black: a short spot grace, and on a browser's bars a use of them.
    void handleBrowserBarClick(Point point);

private:
    bool hubAlive() const;
    void dropLeftWindows();
    std::vector<WindowInfo> litBrowserWindows();
    bool barsDue(const WindowInfo& window, WallTime now);
    void startBarRead(const WindowInfo& window, WallTime now);
    void browserBarsRead(std::uint32_t windowNumber, const std::optional<WindowRect>& bars,
                         WallTime startedAt, const WindowInfo& window, const WindowRect& bounds);
    void followBarUse(const WindowInfo& window, WallTime now, WindowPoint pointer, bool pressed);
    bool focusInBars(const WindowInfo& window, const WindowRect& bars) const;
    // The steps of a click on the black.
    bool clickMayReachWindow(Point point, WallTime now);
    std::optional<WindowInfo> darkWindowClicked(Point point);
    void grantSpotGrace(const WindowInfo& window, WallTime now);
    void useBarsOnClick(const WindowInfo& window, Point point, WallTime now);

    VideoHub* m_hub = nullptr;
    std::weak_ptr<bool> m_hubAlive;
};

} // namespace nokto
