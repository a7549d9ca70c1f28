/*
 * Keeps a set of input windows matched to a list of rects, reusing windows where it can and
 * retiring the rest. Placement hands its leftovers to the retiring step, which either waits for a
 * window's click or drops that click and removes the window at once. The retiring set marks
 * windows whose removal is under way, so a later placement neither reuses them nor queues them
 * twice.
 */
#include "overlay/EffectInputPlacing.h"

#include <algorithm>

namespace nokto {

void retireEffectWindow(PanelId window, const std::weak_ptr<OverlayEffectInput>& weakInput, const EffectInputHost& host) {
    // A delayed action holds a copy of the host whose panels are only a reference, so the owner's
    // life is checked before anything else.
    if (!host.alive.lock())
        return;
    host.panels.orderOut(window);
    if (auto input = weakInput.lock()) {
        std::erase(input->windows, window);
        input->retiring.erase(window);
    }
    host.dispose(window);
}

void retireEffectWindows(const std::vector<PanelId>& windows, bool afterClick, const std::shared_ptr<OverlayEffectInput>& input,
                         const EffectInputHost& host) {
    std::weak_ptr<OverlayEffectInput> weakInput = input;
    for (PanelId window : windows) {
        OverlayInputTracking* view = host.tracking(window);
        if (afterClick) {
            if (!input->retiring.insert(window).second)
                continue;
            if (view)
                view->runAfterClick([window, weakInput, host] { retireEffectWindow(window, weakInput, host); });
            else
                retireEffectWindow(window, weakInput, host);
        } else {
            if (view)
                view->cancelPendingClick();
            retireEffectWindow(window, weakInput, host);
        }
    }
}

void emptyEffectInput(const std::shared_ptr<OverlayEffectInput>& input, const EffectInputHost& host) {
    // Windows already waiting for their click are in this list too, so they are ended with the
    // rest.
    auto windows = std::move(input->windows);
    input->windows.clear();
    input->retiring.clear();
    retireEffectWindows(windows, false, input, host);
}

void placeEffectInput(const std::vector<Rect>& rects, const std::shared_ptr<OverlayEffectInput>& input,
                      const EffectInputHost& host) {
    std::vector<PanelId> pool;
    for (PanelId w : input->windows)
        if (!input->retiring.count(w))
            pool.push_back(w);
    std::vector<PanelId> placed;
    for (const Rect& rect : rects) {
        auto chosen = std::find_if(pool.begin(), pool.end(), [&](PanelId w) { return host.panels.frame(w) == rect; });
        if (chosen == pool.end())
            chosen = std::find_if(pool.begin(), pool.end(), [&](PanelId w) {
                // A window without a click view has no click to lose and counts as free.
                const OverlayInputTracking* view = host.tracking(w);
                return !view || !view->hasPendingClick();
            });
        PanelId window;
        if (chosen != pool.end()) {
            window = *chosen;
            pool.erase(chosen);
        } else {
            window = host.makeWindow();
            input->windows.push_back(window);
        }
        if (host.panels.frame(window) != rect)
            host.panels.setFrame(window, rect);
        host.panels.orderFront(window);
        placed.push_back(window);
    }
    retireEffectWindows(pool, true, input, host);
    // Windows still waiting stay listed so that emptying the input can reach them. With windows 1
    // and 2 and one rect equal to the frame of 2, the list becomes 2, 1 while 1 waits, then just
    // 2.
    for (PanelId w : input->windows)
        if (input->retiring.count(w) && std::find(placed.begin(), placed.end(), w) == placed.end())
            placed.push_back(w);
    input->windows = placed;
}

} // namespace nokto
