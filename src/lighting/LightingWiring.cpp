#include "lighting/LightingWiring.h"

#include "app/Controller.h"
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

void connectLightingToOverlay(Controller& c, Overlay& overlay) {
    LightingHooks& h = c.lighting.hooks;
    h.updateOverlay = [&overlay](const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lits,
                                 const std::optional<WindowStackSnapshot>& stack) { overlay.update(screens, lits, stack); };
    h.runAppearTransition = [&c, &overlay](const WindowInfo& w, const std::vector<Rect>& pieces, const Rect& frame,
                                           Seconds duration) {
        const WakeEffect effect = c.scene.hooks.effectiveWakeEffect ? c.scene.hooks.effectiveWakeEffect() : WakeEffect::fade;
        return overlay.runWindowTransition(effect, pieces, w, false, [] {}, frame, duration);
    };
}

} // namespace nokto
