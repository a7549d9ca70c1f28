/*
 * Fills the hook tables through which the black-out, the lighting and the overlay call each other,
 * with the controller in the middle. The functions here mostly store lambdas; state is read when a
 * hook is called, not when it is installed. The lambdas hold the controller, and for transitions
 * the overlay, by reference.
 */
#include "lighting/LightingWiring.h"

#include "app/Controller.h"
#include "overlay/Overlay.h"

namespace nokto {

namespace {

// Strips the reason from each part and keeps the order, since the black-out hooks take bare holes.
std::vector<Lit> litsOf(const std::vector<LitPart>& parts) {
    std::vector<Lit> out;
    out.reserve(parts.size());
    for (const LitPart& p : parts)
        out.push_back(p.lit);
    return out;
}

} // namespace

void connectLightingToBlackout(Controller& c) {
    BlackoutHooks& b = c.blackout.hooks;
    b.currentLit = [&c] { return litsOf(c.currentLit()); };
    b.litParts = [&c] { return litsOf(c.litParts()); };
    b.resetSceneState = [&c] { c.resetSceneState(); };
    b.keptWindow = [&c] { return c.lighting.kept; };
    b.clearLitWindows = [&c] {
        LightingState& L = c.lighting;
        L.kept.reset();
        L.keptDark.reset();
        L.keptReason.clear();
        L.active.reset();
        L.alwaysLitNow.clear();
        L.extraVideos.clear();
        L.newsLit.clear();
        L.newsClosing.clear();
    };
    b.litWindowAt = [&c](Point p) { return c.litWindowAt(p).has_value(); };
    b.holdSpots = [&c](WallTime at) { c.holdSpots(at); };
    b.lightWindow = [&c](const WindowInfo& w, WallTime at, const std::string& who) {
        return c.lightWindow(w, at, who, std::nullopt, LightingAnimation::animated);
    };
    b.keptOrAlwaysLit = [&c] { return c.lighting.kept.has_value() || !c.lighting.alwaysLitNow.empty(); };
    // Gives one entry per window, so an app with two always-lit windows appears twice.
    b.alwaysLitOwners = [&c] {
        std::vector<std::string> owners;
        for (const WindowInfo& w : c.lighting.alwaysLitNow)
            owners.push_back(w.owner);
        return owners;
    };
    b.clearDragHoverTargets = [&c] {
        c.lighting.dragHoverTarget.reset();
        c.lighting.workDragHoverTarget.reset();
    };

    LightingHooks& h = c.lighting.hooks;
    // A scene source installed earlier is kept, while the other hooks set here are overwritten.
    if (!h.customScene)
        h.customScene = [&c] {
            CustomScene custom;
            custom.running = c.blackout.customRunning;
            custom.away = c.blackout.customAway;
            // With no customRestDark hook set, the rest counts as dark; otherwise the hook's
            // answer decides.
            custom.restDark = !c.blackout.hooks.customRestDark || c.blackout.hooks.customRestDark();
            return custom;
        };
    h.secondsSinceInput = [&c] { return c.secondsSinceInput(); };
    h.lastRealKey = [&c] { return c.blackout.lastRealKey; };
    h.dictationHUDOnScreen = [&c] { return c.dictationHUDOnScreen(); };
}

void connectLightingToOverlay(Controller& c, Overlay& overlay) {
    LightingHooks& h = c.lighting.hooks;
    h.runAppearTransition = [&c, &overlay](const WindowInfo& w, const std::vector<Rect>& pieces, const Rect& frame,
                                           Seconds duration) {
        // Read at each transition, so a changed effect applies from the next one without wiring
        // again.
        const WakeEffect effect = c.effectiveWakeEffect();
        return overlay.runWindowTransition(effect, pieces, w, false, [] {}, frame, duration);
    };
}

} // namespace nokto
