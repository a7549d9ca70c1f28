#pragma once

#include "overlay/OverlayEffectInput.h"
#include "overlay/OverlayInputTracking.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"

#include <functional>
#include <memory>
#include <vector>

namespace nokto {

// What placing and retiring input windows needs of their owner (the overlay or the Custom covers).
struct EffectInputHost {
    Panels& panels;
    std::function<OverlayInputTracking*(PanelId)> tracking; // the window's click view, when it tracks clicks
    std::function<PanelId()> makeWindow;                    // a new input window
    std::function<void(PanelId)> dispose;                   // forgets a retired window
    std::weak_ptr<bool> alive;                              // the owner's lifetime
};

// Orders the window out and removes it from the input (when the input still exists).
void retireEffectWindow(PanelId window, const std::weak_ptr<OverlayEffectInput>& input, const EffectInputHost& host);
// Retires each window, after its pending click when `afterClick`, else at once dropping that click.
void retireEffectWindows(const std::vector<PanelId>& windows, bool afterClick, const std::shared_ptr<OverlayEffectInput>& input,
                         const EffectInputHost& host);
// Ends an input at once: pending clicks are dropped without firing.
void emptyEffectInput(const std::shared_ptr<OverlayEffectInput>& input, const EffectInputHost& host);
// Lays the input's windows over `rects`: a window of equal frame first, else one with no pending click, else a
// new one. A window under a pressed button is never moved and never ordered out before its mouse-up.
void placeEffectInput(const std::vector<Rect>& rects, const std::shared_ptr<OverlayEffectInput>& input,
                      const EffectInputHost& host);

} // namespace nokto
