// Effect input windows: nearly invisible clickable panels over the black while an effect draws, placed
// over a list of rectangles and retired only once a click pressed on them has been released.
#include "overlay/Overlay.h"

#include <algorithm>

namespace nokto {

PanelId Overlay::makeInputWindow() {
    const PanelId window = makeBandPanel();
    m_panels.setTitle(window, "Nokto input");
    m_panels.setShape(window, std::nullopt);
    m_panels.setBackground(window, Color{0, 0, 0, 0.01});
    m_panels.setAlpha(window, 1.0);
    m_panels.setLevel(window, 100);
    return window;
}

void Overlay::retireEffectWindow(PanelId window, const std::weak_ptr<OverlayEffectInput>& weakInput) {
    if (owns(window))
        m_panels.orderOut(window);
    if (auto input = weakInput.lock()) {
        std::erase(input->windows, window);
        input->retiring.erase(window);
    }
    if (owns(window))
        destroyLater(window);
}

void Overlay::retireEffectWindows(const std::vector<PanelId>& windows, bool afterClick,
                                  const std::shared_ptr<OverlayEffectInput>& input) {
    std::weak_ptr<OverlayEffectInput> weakInput = input;
    std::weak_ptr<bool> alive = m_alive;
    for (PanelId window : windows) {
        BlackView* view = blackView(window);
        if (afterClick) {
            if (!input->retiring.insert(window).second)
                continue;
            if (view)
                view->runAfterClick([this, alive, window, weakInput] {
                    if (alive.lock())
                        retireEffectWindow(window, weakInput);
                });
            else
                retireEffectWindow(window, weakInput);
        } else {
            if (view)
                view->cancelPendingClick();
            retireEffectWindow(window, weakInput);
        }
    }
}

void Overlay::emptyInput(const std::shared_ptr<OverlayEffectInput>& input) {
    auto windows = std::move(input->windows);
    input->windows.clear();
    input->retiring.clear();
    retireEffectWindows(windows, false, input);
}

void Overlay::placeEffectInput(const std::vector<Rect>& rects, const std::shared_ptr<OverlayEffectInput>& input) {
    std::vector<PanelId> pool;
    for (PanelId w : input->windows)
        if (!input->retiring.count(w))
            pool.push_back(w);
    std::vector<PanelId> placed;
    for (const Rect& rect : rects) {
        auto chosen = std::find_if(pool.begin(), pool.end(), [&](PanelId w) { return m_panels.frame(w) == rect; });
        if (chosen == pool.end())
            chosen = std::find_if(pool.begin(), pool.end(), [&](PanelId w) {
                const BlackView* view = blackView(w);
                return !view || !view->hasPendingClick();
            });
        PanelId window;
        if (chosen != pool.end()) {
            window = *chosen;
            pool.erase(chosen);
        } else {
            window = makeInputWindow();
            input->windows.push_back(window);
        }
        if (m_panels.frame(window) != rect)
            m_panels.setFrame(window, rect);
        m_panels.orderFront(window);
        placed.push_back(window);
    }
    retireEffectWindows(pool, true, input);
    for (PanelId w : input->windows)
        if (input->retiring.count(w) && std::find(placed.begin(), placed.end(), w) == placed.end())
            placed.push_back(w);
    input->windows = placed;
}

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
        retireEffectWindows(std::vector(screenInput->windows), true, screenInput);
    } else {
        emptyInput(screenInput);
    }
}

void Overlay::settleScreenInput(int token) {
    if (!screenInputToken || *screenInputToken != token || token != effectToken)
        return;
    screenInputToken.reset();
    retireEffectWindows(std::vector(screenInput->windows), true, screenInput);
    screenBlackSettled = true;
    updateBackings(std::nullopt);
}

} // namespace nokto
