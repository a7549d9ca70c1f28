// The geometric rules of the screen edges: which screen a point is on, the dock strip, outer dock edges,
// the dock's canvases, the level the black may take under a launcher and the holes a lowered band spares.
#include "edges/EdgeGeometry.h"

#include <algorithm>
#include <cmath>

namespace nokto {

const char* dockEdgeName(DockEdge edge) {
    switch (edge) {
    case DockEdge::left:
        return "left";
    case DockEdge::right:
        return "right";
    case DockEdge::bottom:
        break;
    }
    return "bottom";
}

namespace EdgeGeometry {

double menuBarHeight(const Rect& frame, const Rect& visibleFrame) {
    // Y grows upward here, so the top inset is the difference of the two maxY values: 1080 against
    // 1055 gives 25, which is raised to 30.
    return std::max(frame.maxY() - visibleFrame.maxY(), 30.0);
}

std::optional<std::string> screenIDAt(const std::vector<EdgeScreen>& screens, Point p) {
    for (const EdgeScreen& s : screens)
        if (s.frame.contains(p))
            return s.id;
    // A point on the top edge lies in no half-open frame unless another screen sits above. Keeping
    // x half-open in this pass settles corners: with frames 0 to 1920 and 1920 to 3840, both 1080
    // high, the point (1920, 1080) goes to the right one. The closed pass below would pick
    // whichever comes first in the list.
    for (const EdgeScreen& s : screens)
        if (!s.frame.isEmpty() && p.x >= s.frame.minX() && p.x < s.frame.maxX() && p.y >= s.frame.minY() &&
            p.y <= s.frame.maxY())
            return s.id;
    for (const EdgeScreen& s : screens)
        if (!s.frame.isEmpty() && containsClosed(s.frame, p))
            return s.id;
    return std::nullopt;
}

Rect edgeStrip(DockEdge edge, const Rect& f) {
    switch (edge) {
    case DockEdge::left:
        // A side 1080 high gives a strip from 24 to 1056. A side of 48 or less gives an empty
        // strip, which callers test for before using it.
        return {f.minX(), f.minY() + 24, 2, std::max(f.height - 48, 0.0)};
    case DockEdge::right:
        return {f.maxX() - 2, f.minY() + 24, 2, std::max(f.height - 48, 0.0)};
    case DockEdge::bottom:
        break;
    }
    return {f.minX() + 24, f.minY(), std::max(f.width - 48, 0.0), 2};
}

bool dockEdgeIsOuter(const EdgeScreen& screen, DockEdge edge, const std::vector<EdgeScreen>& screens) {
    if (edge == DockEdge::bottom)
        return true;
    const Rect& f = screen.frame;
    for (const EdgeScreen& other : screens) {
        if (other.id == screen.id)
            continue;
        const Rect& o = other.frame;
        // Strict comparisons, so a screen that merely touches this one's top or bottom line is not
        // beside it. The side tests below then allow 2 pt of overlap between neighbours.
        const bool overlapsVertically = o.maxY() > f.minY() && o.minY() < f.maxY();
        if (!overlapsVertically)
            continue;
        if (edge == DockEdge::left && o.maxX() <= f.minX() + 2)
            return false;
        if (edge == DockEdge::right && o.minX() >= f.maxX() - 2)
            return false;
    }
    return true;
}

bool matchesWithin2(const Rect& a, const Rect& b) {
    return std::fabs(a.minX() - b.minX()) < 2 && std::fabs(a.minY() - b.minY()) < 2 &&
           std::fabs(a.width - b.width) < 2 && std::fabs(a.height - b.height) < 2;
}

std::vector<SystemUIWindow> dockCanvases(const std::vector<SystemUIWindow>& windows,
                                         const std::vector<EdgeScreen>& screens, int dockLevel) {
    std::vector<SystemUIWindow> out;
    for (const SystemUIWindow& w : windows) {
        if (w.kind != SystemWindowKind::dock || w.layer != dockLevel || !(w.alpha > 0.1) || !w.rect.isFinite() ||
            w.rect.isEmpty())
            continue;
        if (std::any_of(screens.begin(), screens.end(), [&](const EdgeScreen& s) { return matchesWithin2(w.rect, s.frame); }))
            out.push_back(w);
    }
    return out;
}

std::optional<int> launcherLevel(const EdgeScreen& screen, const std::vector<SystemWindow>& launchers,
                                 const std::vector<SystemUIWindow>& systemWindows,
                                 const std::optional<std::string>& openingScreenID, int dockLevel) {
    if (launchers.empty()) {
        // The shortcut was pressed but no launcher window is known yet. With the dock at 20 this
        // gives 22, which is still above the dock.
        if (openingScreenID && *openingScreenID == screen.id)
            return std::max(dockLevel + 1, 22);
        return std::nullopt;
    }
    std::optional<int> lowest;
    for (const SystemWindow& l : launchers) {
        if (!l.rect.intersects(screen.frame))
            continue;
        // SystemWindow carries no layer, so it is looked up by id in the snapshot. A launcher
        // without an entry there adds nothing to the minimum.
        for (const SystemUIWindow& w : systemWindows)
            if (w.id == l.id)
                lowest = lowest ? std::min(*lowest, w.layer) : w.layer;
    }
    // The black has to fit strictly between the dock and the lowest launcher. With the dock at 20,
    // a launcher at 22 gives 21, one at 101 gives 22, and one at 21 leaves no room and gives none.
    if (lowest && dockLevel + 1 < *lowest)
        return std::min(*lowest - 1, 22);
    return std::nullopt;
}

namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool rectBefore(const Rect& a, const Rect& b) {
    if (a.minX() != b.minX())
        return a.minX() < b.minX();
    if (a.minY() != b.minY())
        return a.minY() < b.minY();
    if (a.width != b.width)
        return a.width < b.width;
    return a.height < b.height;
}

} // namespace

std::vector<Rect> suppressedHoles(const std::string& screenID, bool coversDock, bool coversLauncher, bool coversMenu,
                                  const LitRegions& lit) {
    std::vector<Rect> rects;
    for (const auto& [key, region] : lit) {
        // The menu strip must belong to this screen, so its key is compared whole. Dock, launcher
        // and popup regions are taken by kind, whichever screen their key names.
        if ((coversDock && startsWith(key, "dock:")) || (coversLauncher && startsWith(key, "launcher:")) ||
            (coversMenu && (key == "menu:" + screenID || startsWith(key, "menu-popup:"))))
            rects.push_back(region.rect);
    }
    // The order compares all four fields, so equal rectangles end up side by side, which
    // std::unique needs to remove repeats.
    std::stable_sort(rects.begin(), rects.end(), rectBefore);
    rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
    return rects;
}

bool hitTest(bool menuNavigationActive, const std::vector<Rect>& hitRegions, Point point) {
    if (menuNavigationActive)
        return true;
    return std::any_of(hitRegions.begin(), hitRegions.end(),
                       [&](const Rect& r) { return !r.isEmpty() && containsClosed(r, point); });
}

// A rectangle of zero size still contains its own corner, which is why hitTest checks isEmpty
// first.
bool containsClosed(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

Rect grownBy(const Rect& r, double by) { return r.insetBy(-by, -by); }

Rect clipped(const Rect& r, const Rect& to) {
    const double x0 = std::max(r.minX(), to.minX());
    const double y0 = std::max(r.minY(), to.minY());
    const double x1 = std::min(r.maxX(), to.maxX());
    const double y1 = std::min(r.maxY(), to.maxY());
    // Rectangles that just touch pass this test and give a zero-width or zero-height result at the
    // shared edge; the rectangle at the origin is for those with a real gap.
    if (x1 < x0 || y1 < y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// True for a finite window of at least 20 pt a side that neither has the size of a screen nor
// covers one. The size test ignores position, so a screen-sized window that has slid partly away
// is rejected as well.
bool isPanelCandidate(const Rect& rect, const std::vector<EdgeScreen>& screens) {
    if (!rect.isFinite() || rect.width < 20 || rect.height < 20)
        return false;
    for (const EdgeScreen& s : screens) {
        const Rect& f = s.frame;
        if (std::fabs(rect.width - f.width) < 2 && std::fabs(rect.height - f.height) < 2)
            return false;
        const Rect common = clipped(rect, f);
        if (common.width >= f.width - 2 && common.height >= f.height - 2)
            return false;
    }
    return true;
}

Rect widenTowardInterior(const Rect& rect, DockEdge edge, double reach, const Rect& frame) {
    if (!(reach > 0) || rect.isEmpty())
        return rect;
    Rect wide = rect;
    switch (edge) {
    case DockEdge::bottom:
        wide.height += reach;
        break;
    case DockEdge::left:
        wide.width += reach;
        break;
    case DockEdge::right:
        // Moving x by the reach keeps the far side in place: x 1850 and width 70 with a reach of
        // 40 become x 1810 and width 110, still ending at 1920.
        wide.x -= reach;
        wide.width += reach;
        break;
    }
    return clipped(wide, frame);
}

std::string rectText(const Rect& r) {
    // Truncation goes toward zero, so 70.9 prints as 70 and -0.5 as 0.
    auto whole = [](double v) { return std::to_string(static_cast<long long>(std::trunc(v))); };
    return whole(r.minX()) + "," + whole(r.minY()) + " " + whole(r.width) + "x" + whole(r.height);
}

} // namespace EdgeGeometry

} // namespace nokto
