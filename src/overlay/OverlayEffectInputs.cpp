// Effect input windows: nearly invisible clickable panels over the black while an effect draws, placed
// over a list of rectangles and retired only once a click pressed on them has been released.
#include "overlay/Overlay.h"

#include "overlay/EffectInputPlacing.h"

#include <algorithm>

namespace nokto {

// Starts from a band panel and drops its shape, so the whole rectangle takes clicks. The level
// equals that of the effect panels, which ignore the mouse.
PanelId Overlay::makeInputWindow() {
    const PanelId window = makeBandPanel();
    m_panels.setTitle(window, "Nokto input");
    m_panels.setShape(window, std::nullopt);
    m_panels.setBackground(window, Color{0, 0, 0, 0.01});
    m_panels.setAlpha(window, 1.0);
    m_panels.setLevel(window, 100);
    return window;
}

EffectInputHost Overlay::inputHost() {
    return EffectInputHost{m_panels,
                           [this](PanelId w) -> OverlayInputTracking* { return blackView(w); },
                           [this] { return makeInputWindow(); },
                           [this](PanelId w) {
                               // The panel may already be gone when this runs, so ownership is
                               // checked before it is destroyed.
                               if (owns(w))
                                   destroyLater(w);
                           },
                           m_alive};
}

void Overlay::retireEffectWindows(const std::vector<PanelId>& windows, bool afterClick,
                                  const std::shared_ptr<OverlayEffectInput>& input) {
    nokto::retireEffectWindows(windows, afterClick, input, inputHost());
}

void Overlay::emptyInput(const std::shared_ptr<OverlayEffectInput>& input) { emptyEffectInput(input, inputHost()); }

void Overlay::placeEffectInput(const std::vector<Rect>& rects, const std::shared_ptr<OverlayEffectInput>& input) {
    nokto::placeEffectInput(rects, input, inputHost());
}

// Follows the overlay's state: while the current effect runs, windows cover the visible bands of
// all displays; when shown without it, they retire once a pending click ends; when hidden, the
// input is emptied.
void Overlay::syncScreenInput() {
    const bool tokenMatches = screenInputToken && *screenInputToken == effectToken;
    if (isShown && tokenMatches) {
        std::vector<Rect> rects;
        for (const auto& [display, list] : bands) {
            auto r = visibleBandRects(display);
            rects.insert(rects.end(), r.begin(), r.end());
        }
        placeEffectInput(rects, screenInput);
    } else if (isShown) {
        // Passes a copy, because the call also receives the input that holds this list.
        retireEffectWindows(std::vector(screenInput->windows), true, screenInput);
    } else {
        emptyInput(screenInput);
    }
}

// Acts once, and just for the current effect: if effect 4 reports its end after `effectToken`
// became 5, nothing happens, and the reset makes a second call for the same token return early.
void Overlay::settleScreenInput(int token) {
    if (!screenInputToken || *screenInputToken != token || token != effectToken)
        return;
    screenInputToken.reset();
    retireEffectWindows(std::vector(screenInput->windows), true, screenInput);
    // Must be set before prepareWakePanels, which returns at once while the black is not settled.
    screenBlackSettled = true;
    updateBackings(std::nullopt);
    prepareWakePanels();
}

} // namespace nokto
