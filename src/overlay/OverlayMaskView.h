#pragma once

#include "overlay/OverlayCornerSpandrel.h"
#include "platform/Panels.h"

#include <optional>
#include <vector>

namespace nokto {

// The rectangles to paint: the drawable ones clipped to `bounds`, sorted, and made disjoint.
std::vector<Rect> maskRects(const std::vector<Rect>& requested, const Rect& bounds);
// The corner pieces to paint: clipped to `bounds`, sorted, without duplicates.
std::vector<OverlayCornerSpandrel> maskSpandrels(const std::vector<OverlayCornerSpandrel>& requested, const Rect& bounds);

// The black of one band or backing panel: the panel's shape is the union of the black rectangles and the
// corner pieces, in panel coordinates. It sets a new shape only when what it paints changed.
class OverlayMaskView {
public:
    OverlayMaskView(Panels& panels, PanelId panel);

    // What the layout asks for, in panel coordinates, before normalisation.
    std::vector<Rect> requestedRects;
    std::vector<OverlayCornerSpandrel> requestedSpandrels;
    // Corner pieces handed over before the layout decides whether they apply at once.
    std::optional<std::vector<OverlayCornerSpandrel>> pendingSpandrels;
    // Cleared when the panel is put back to plain black.
    bool renderingSuppressed = false;

    // Normalises the requests against the panel's bounds and paints them.
    void render();

    const std::vector<Rect>& rects() const { return m_rects; }
    const std::vector<OverlayCornerSpandrel>& spandrels() const { return m_spandrels; }
    // Grows by one every time the painted shape changes.
    int pathRevision() const { return m_pathRevision; }

private:
    void applyPath(std::vector<Rect> rects, std::vector<OverlayCornerSpandrel> spandrels, const Rect& bounds);

    Panels& m_panels;
    PanelId m_panel;
    std::vector<Rect> m_rects;
    std::vector<OverlayCornerSpandrel> m_spandrels;
    int m_pathRevision = 0;
    std::optional<Rect> m_renderedBounds;
};

} // namespace nokto
