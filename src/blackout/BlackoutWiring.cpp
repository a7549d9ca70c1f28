// The seams between the black-out lifecycle, the scene engine and the black overlay, connected in one place
// so that the launch wiring and the tests set them up alike.
#include "blackout/BlackoutWiring.h"

#include "app/Controller.h"
#include "common/Log.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"

namespace nokto {

// The hooks hold plain references to the overlay and the controller, so both must exist whenever a
// hook runs. Connecting again replaces the earlier hooks and click handlers.
void connectOverlay(Controller& c, Overlay& overlay) {
    BlackoutHooks& h = c.blackout.hooks;
    h.showBlack = [&overlay](const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit, WakeEffect effect,
                             Seconds seconds, double level) { overlay.show(screens, lit, effect, seconds, level); };
    h.hideBlack = [&overlay](WakeEffect effect, std::function<void()> completion, Seconds seconds) {
        overlay.hide(effect, std::move(completion), seconds);
    };
    h.cursorHidden = [&overlay] { return overlay.cursorHidden; };
    h.showCursorOverBlack = [&overlay, &c] {
        // The flag makes repeated calls harmless: the cursor is shown once and the flag cleared,
        // so a second call does nothing.
        if (overlay.cursorHidden) {
            c.platform().input.showCursor();
            overlay.cursorHidden = false;
        }
    };
    h.updateCursor = [&overlay] { overlay.updateCursor(); };
    h.blackCoveredFrames = [&overlay] { return overlay.coveredFrames; };
    h.effectLeftovers = [&overlay] { return !overlay.fx.empty() || !overlay.covers.empty() || overlay.hidingFX; };
    h.clearEffectWindows = [&overlay, &c] { clearEffectWindows(overlay, c.platform().panels); };

    // Clicks travel from the overlay to the controller, which may be gone by then. Each handler
    // therefore checks the lifetime flag, which must still exist and be true, before it touches
    // the controller.
    std::weak_ptr<bool> alive = c.lifetime();
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    overlay.onClickAt = [live, &c](Point p) {
        if (live())
            c.blackClicked(p);
    };
    overlay.onDoubleClick = [live, &c] {
        if (live())
            c.blackDoubleClicked();
    };
    overlay.onTripleClick = [live, &c] {
        if (live())
            c.blackTripleClicked();
    };
}

// Works like connectOverlay, but for the covers. Single and double clicks have handlers of their
// own, while a triple click goes to the same one as on the black.
void connectCustomCovers(Controller& c, CustomCovers& covers, CoversRenderer& renderer) {
    BlackoutHooks& h = c.blackout.hooks;
    h.hideCustomCovers = [&covers] { covers.hideAll(); };
    h.fadeCustomCovers = [&covers](Seconds duration) { covers.fadeAway(duration); };
    h.deactivateCoversRenderer = [&renderer] { renderer.deactivate(); };

    std::weak_ptr<bool> alive = c.lifetime();
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    // The lifetime check comes first, so with the controller gone the answer is false and the
    // controller is not read.
    covers.canClickAt = [live, &c](Point p) { return live() && c.customCoverCanClick(p); };
    covers.onClick = [live, &c](Point p) {
        if (live())
            c.customCoverClicked(p);
    };
    covers.onDoubleClick = [live, &c] {
        if (live())
            c.customCoverDoubleClicked();
    };
    covers.onTripleClick = [live, &c] {
        if (live())
            c.blackTripleClicked();
    };
}

void clearEffectWindows(Overlay& overlay, Panels& panels) {
    // Counted before anything is cleared. Two effect windows, one cover and a hide in progress
    // give 4; bands and backings are not counted.
    const std::size_t n = overlay.fx.size() + overlay.covers.size() + (overlay.hidingFX ? 1 : 0);
    overlay.effectToken += 1;
    overlay.hidingFX = false;
    for (auto& [display, list] : overlay.bands)
        for (PanelId band : list)
            panels.orderOut(band);
    overlay.clearFX(false);
    // The exchange empties the overlay's list before the first panel is ordered out, so the list
    // no longer names panels that are being taken down.
    for (PanelId cover : std::exchange(overlay.covers, {}))
        panels.orderOut(cover);
    // Backings are touched only while the black is down, since they may belong to a black that is
    // still up. Every band and backing gets its dissolve applied again, but only the visible ones
    // are ordered out.
    if (!overlay.isShown) {
        std::vector<PanelId> rest;
        for (const auto& [display, list] : overlay.bands)
            rest.insert(rest.end(), list.begin(), list.end());
        rest.insert(rest.end(), overlay.backings.begin(), overlay.backings.end());
        for (PanelId panel : rest) {
            if (panels.isVisible(panel))
                panels.orderOut(panel);
            overlay.applyDissolve(panel);
        }
    }
    // With a count of 0 nothing is logged, even if a band or backing was taken down.
    if (n >= 1)
        logLine("Esc \u00d73: cleared " + std::to_string(n) + " effect window(s)");
}

} // namespace nokto
