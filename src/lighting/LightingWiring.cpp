#include "lighting/LightingWiring.h"

#include "app/Controller.h"
#include "modes/Modes.h"
#include "overlay/Overlay.h"

namespace nokto {

void connectLightingToScene(Controller& c) {
    SceneHooks& h = c.scene.hooks;
    h.applyLitScene = [&c] { c.applyLitScene(); };
    h.isLitBesides = [&c](const WindowInfo& w, LitBy ending) { return c.isLit(w.id, ending); };
    h.transitionCovers = [&c](const WindowInfo& w) { return c.transitionCovers(LitBy::spot, w.id); };
    h.relayOnCoversChange = [&c] { c.relayOnCoversChange(); };
    h.customCoverRects = [&c] { return c.customCoverRects(); };
    h.updateDictationLighting = [&c] { c.sceneLightingPass(c.platform().clock.now()); };
}

void connectLightingToBlackout(Controller& c) {
    LightingHooks& h = c.lighting.hooks;
    if (!h.customScene)
        h.customScene = [&c] {
            CustomScene custom;
            custom.running = c.blackout.customRunning;
            custom.away = c.blackout.customAway;
            custom.restDark = c.modes().customRestDark();
            return custom;
        };
    h.secondsSinceInput = [&c] { return c.secondsSinceInput(); };
    h.lastRealKey = [&c] { return c.blackout.lastRealKey; };
    h.dictationHUDOnScreen = [&c] { return c.dictationHUDOnScreen(); };
}

void connectLightingToOverlay(Controller& c, Overlay& overlay) {
    LightingHooks& h = c.lighting.hooks;
    h.updateOverlay = [&overlay](const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lits,
                                 const std::optional<WindowStackSnapshot>& stack) { overlay.update(screens, lits, stack); };
    h.runAppearTransition = [&c, &overlay](const WindowInfo& w, const std::vector<Rect>& pieces, const Rect& frame,
                                           Seconds duration) {
        const WakeEffect effect = c.effectiveWakeEffect();
        return overlay.runWindowTransition(effect, pieces, w, false, [] {}, frame, duration);
    };
}

} // namespace nokto
