// The controller's answers to the news side.
#include "hub/ControllerNewsHub.h"

#include "hub/Controller.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

namespace nokto {

// Asks the black overlay directly, where the edges' and focus hubs ask the controller.
bool ControllerNewsHub::blackShown() { return m_c.blackOverlay().isShown(); }
// The session number lets a caller notice that the black it started under has been replaced, as
// ControllerFocusHub::logSpotRaise does by comparing it.
int ControllerNewsHub::session() { return m_c.blackout.session; }
bool ControllerNewsHub::focusLightsWindowsOnly() {
    // One of the three is enough: live focus exits, Work Focus switched on, or a custom mode
    // running.
    return m_c.focusExitsLive() || m_c.blackout.workFocus.on || m_c.blackout.customRunning;
}
bool ControllerNewsHub::dictationPanelOnScreen() { return m_c.dictationHUDOnScreen(); }
// Tells only that an active window is recorded in the lighting state, not which one.
bool ControllerNewsHub::activeWindowLit() { return m_c.lighting.active.has_value(); }
void ControllerNewsHub::dismiss(const std::string& reason) { m_c.dismiss(reason); }
bool ControllerNewsHub::prefersPlainSurfaces() { return m_c.prefersPlainSurfaces(); }
// Passes on only the seconds from the controller's keyboard activity.
double ControllerNewsHub::keyboardIdleSeconds() { return m_c.keyboardActivity().seconds; }
bool ControllerNewsHub::withWindowScene(const std::function<void()>& body) { return m_c.withWindowScene(body); }
std::vector<WindowInfo> ControllerNewsHub::sceneWindows() { return m_c.sceneWindows(); }
std::vector<ScreenInfo> ControllerNewsHub::coveredScreens() { return m_c.sceneCoveredScreens(); }
bool ControllerNewsHub::windowTouchesScreens(const WindowInfo& window, const std::vector<ScreenInfo>& screens) {
    return m_c.windowTouchesScreens(window, screens);
}
bool ControllerNewsHub::isLit(std::uint32_t window, std::optional<LitBy> except) { return m_c.isLit(window, except); }
std::vector<LitPart> ControllerNewsHub::currentLit() { return m_c.currentLit(); }
std::vector<Rect> ControllerNewsHub::transitionCovers(std::optional<LitBy> except, std::uint32_t window) {
    return m_c.transitionCovers(except, window);
}
WakeEffect ControllerNewsHub::wakeEffect() { return m_c.effectiveWakeEffect(); }
// Passes the transition to the black overlay and returns the overlay's own callback to the caller.
// The completion is moved into the wrapper, because it may be needed after this call has returned.
std::function<void()> ControllerNewsHub::runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                                             const std::vector<Rect>& pieces, const Rect& frame,
                                                             bool disappearing, Seconds duration,
                                                             std::function<void()> completion) {
    // A completion that arrives after the controller is gone does nothing.
    return m_c.blackOverlay().runWindowTransition(
        effect, window, pieces, frame, disappearing, duration,
        [live = m_c.aliveCheck(), completion = std::move(completion)] {
            // The alive check comes first, and the second test is needed because calling an empty
            // std::function throws.
            if (live() && completion)
                completion();
        });
}
void ControllerNewsHub::completeSceneEffect(SceneEffectKind kind, std::uint32_t id, std::uint64_t nonce,
                                            int session) {
    m_c.completeSceneEffect(kind, id, nonce, session);
}
void ControllerNewsHub::moveCenteredBack() { m_c.videoDetection().moveCenteredBack(); }
void ControllerNewsHub::applyLitScene() { m_c.applyLitScene(); }
// Returns the controller's own state, not a copy: a change made through the reference takes effect
// at once, and the reference is valid only as long as the controller.
LightingState& ControllerNewsHub::lighting() { return m_c.lighting; }
// Shared in the same way, so spots and closing callbacks changed through it are the ones
// ControllerEdgesHub::dropFreshlyHoveredSpots walks; an iterator held across such a change may
// become invalid.
SceneState& ControllerNewsHub::scene() { return m_c.scene; }

} // namespace nokto
