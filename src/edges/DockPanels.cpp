// The dock's panels as the window list shows them, and the short hold that bridges a snapshot without them.
#include "edges/DockPanels.h"

#include <algorithm>

namespace nokto {

namespace DockPanels {

std::vector<SystemWindow> panels(const std::vector<SystemUIWindow>& windows, const std::vector<EdgeScreen>& screens,
                                 int dockLevel) {
    std::vector<SystemWindow> out;
    for (const SystemUIWindow& w : windows) {
        // Written as !(alpha > 0.1) so that a NaN alpha is dropped too. isPanelCandidate rejects
        // the screen-sized windows, which dockCanvases picks out of the same snapshot instead.
        if (w.kind != SystemWindowKind::dock || w.layer != dockLevel || !(w.alpha > 0.1) || !w.rect.isFinite() ||
            w.rect.isEmpty() || !EdgeGeometry::isPanelCandidate(w.rect, screens))
            continue;
        out.push_back({w.id, w.rect});
    }
    return out;
}

Rect extendToDockEdge(DockEdge edge, const Rect& r, const Rect& frame) {
    switch (edge) {
    case DockEdge::left:
        return {frame.minX(), r.minY(), std::max(r.width, r.maxX() - frame.minX()), r.height};
    case DockEdge::right: {
        // Taking the larger width keeps a panel that already runs past the frame from shrinking: x
        // 1850 and width 60 in a frame ending at 1920 become width 70.
        const double w = std::max(r.width, frame.maxX() - r.minX());
        return {frame.maxX() - w, r.minY(), w, r.height};
    }
    case DockEdge::bottom:
        break;
    }
    return {r.minX(), frame.minY(), r.width, std::max(r.height, r.maxY() - frame.minY())};
}

} // namespace DockPanels

std::vector<SystemWindow> DockHold::update(const std::vector<SystemWindow>& panels, bool canvasesPresent, double now) {
    if (!panels.empty()) {
        last = Held{panels, now};
        return panels;
    }
    // Handing out held panels leaves the stored time alone, so the hold counts from the last real
    // sighting: seen at 10.0, they return at 10.2 but not at 10.4.
    if (canvasesPresent && last && now >= last->at && now - last->at < 0.3)
        return last->panels;
    last.reset();
    return {};
}

} // namespace nokto
