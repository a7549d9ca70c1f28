/*
 * Decides from rectangles alone whether a window covers a screen or shares one with a neighbour.
 * For each screen, windowFillsScreenOrTile() flips the frame into the windows' top-down
 * coordinates, tries the full-size test, then hands the box to isTiled(), which searches the list
 * for a partner at the other side. The first screen that matches settles the answer.
 */
#include "video/WindowFillsScreen.h"

#include <cmath>

namespace nokto {

namespace {

// One screen in window-server coordinates. The desktop has no top safe area (no camera housing), so the
// window's top must meet the screen's top.
struct ScreenBox {
    WindowRect frame;
    bool reachesTop = false; // the visible frame reaches the top of the frame: no bar above the windows

    bool fillsHeight(const WindowRect& w) const {
        return std::fabs(w.y - frame.y) < 1 && w.height >= frame.height - 1;
    }
    bool withinHorizontally(const WindowRect& w) const {
        return w.minX() >= frame.minX() - 2 && w.maxX() <= frame.maxX() + 2 && w.width >= 0.2 * frame.width;
    }
    bool touchesLeft(const WindowRect& w) const { return std::fabs(w.minX() - frame.minX()) <= 2; }
    bool touchesRight(const WindowRect& w) const { return std::fabs(w.maxX() - frame.maxX()) <= 2; }
};

bool isTiled(const WindowInfo& window, const std::vector<WindowInfo>& windows, const ScreenBox& s) {
    const WindowRect& w = window.bounds;
    if (windows.empty() || !s.reachesTop || !s.fillsHeight(w) || !s.withinHorizontally(w))
        return false;
    const bool left = s.touchesLeft(w), right = s.touchesRight(w);
    // Touching both sides means full width and touching neither means floating; neither can be
    // half of a pair.
    if (left == right)
        return false;
    for (const WindowInfo& other : windows) {
        const WindowRect& o = other.bounds;
        if (other.id == window.id || other.layer != 0 || !s.fillsHeight(o) || !s.withinHorizontally(o))
            continue;
        if (left ? !s.touchesRight(o) : !s.touchesLeft(o))
            continue;
        // With w at 0 to 714 and o at 726 to 1440 the gap is 12, so they pair; windows that meet
        // exactly have gap 0 and do not.
        const double gap = left ? o.minX() - w.maxX() : w.minX() - o.maxX();
        if (gap >= 4 && gap <= 24)
            return true;
    }
    return false;
}

} // namespace

bool windowFillsScreenOrTile(const WindowInfo& window, const std::vector<WindowInfo>& windows,
                             const std::vector<ScreenInfo>& screens) {
    if (screens.empty())
        return false;
    const double H = screens.front().frame.maxY();
    for (const ScreenInfo& screen : screens) {
        const Rect& f = screen.frame;
        // Screen frames count y upwards: with H at 900, a 1080-high screen standing on the first
        // has maxY 1980 and gets y -1080.
        const ScreenBox s{{f.x, H - f.maxY(), f.width, f.height}, screen.visibleFrame.maxY() >= f.maxY() - 1};
        const WindowRect& w = window.bounds;
        if (s.fillsHeight(w) && std::fabs(w.minX() - f.minX()) < 2 && w.width >= f.width - 2)
            return true;
        if (isTiled(window, windows, s))
            return true;
    }
    return false;
}

} // namespace nokto
