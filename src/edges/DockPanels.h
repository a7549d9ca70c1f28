#pragma once

#include "edges/EdgeGeometry.h"

#include <optional>
#include <vector>

namespace nokto {

namespace DockPanels {

// The dock's panel windows: dock windows at the dock level, visible and panel-sized, in list order.
std::vector<SystemWindow> panels(const std::vector<SystemUIWindow>& windows, const std::vector<EdgeScreen>& screens,
                                 int dockLevel);
// A dock rectangle stretched to the screen edge it sits on, so the gap below it counts as dock.
Rect extendToDockEdge(DockEdge edge, const Rect& r, const Rect& frame);

} // namespace DockPanels

// Keeps the dock's panels for 0.3 s after they vanish from one snapshot while a dock canvas is present.
struct DockHold {
    struct Held {
        std::vector<SystemWindow> panels;
        double at = 0;
    };
    std::optional<Held> last;

    std::vector<SystemWindow> update(const std::vector<SystemWindow>& panels, bool canvasesPresent, double now);
};

} // namespace nokto
