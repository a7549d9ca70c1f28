// Custom mode's narrow view of the hub, answered from the controller's state.
#include "hub/ControllerCustomHub.h"

#include "hub/Controller.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "overlay/BlackOverlay.h"
#include "settings/AppWindows.h"

namespace nokto {

// m_input is bound once, here, so that the header can answer leftMouseDown inline while Controller
// is only forward declared there. It is the same platform input that pointer() reaches through the
// controller on each call.
ControllerCustomHub::ControllerCustomHub(Controller& controller)
    : m_controller(controller), m_input(controller.platform().input) {}

// A scene counts as present exactly while geometrySnapshot is non-null; askAccessibilityPermission
// uses the same pointer to put its work off.
bool ControllerCustomHub::hasWindowScene() const { return m_controller.scene.geometrySnapshot != nullptr; }
bool ControllerCustomHub::isBlackShown() const { return m_controller.isBlackShown(); }
void ControllerCustomHub::inWindowScene(const std::function<void()>& body) { m_controller.withWindowScene(body); }
std::vector<WindowInfo> ControllerCustomHub::sceneVisibleWindows() const { return m_controller.sceneVisibleWindows(); }

std::optional<WindowInfo> ControllerCustomHub::sceneWindow(std::uint32_t id) const {
    return m_controller.sceneWindow(id);
}

std::vector<Rect> ControllerCustomHub::coveredFrames() const {
    return m_controller.sceneCoveredFrames();
}

double ControllerCustomHub::firstScreenHeight() const {
    // The nokto:: prefix is needed: inside the class the plain name finds this member, which takes
    // no arguments and hides the free function.
    return nokto::firstScreenHeight(m_controller.platform().screens.screens());
}

Point ControllerCustomHub::pointer() const { return m_controller.platform().input.pointerLocation(); }
bool ControllerCustomHub::customAway() const { return m_controller.blackout.customAway; }
bool ControllerCustomHub::customPickerShown() const { return m_controller.appWindows().customPickerShown(); }
bool ControllerCustomHub::seeThrough() const { return m_controller.blackOverlay().seeThrough(); }
bool ControllerCustomHub::sceneRecovering() const { return m_controller.scene.sceneRecovering; }
bool ControllerCustomHub::systemUIInUse() { return m_controller.screenEdges().systemUIInUse(); }
bool ControllerCustomHub::pointOnSystemCanvas(Point point) { return m_controller.pointOnSystemCanvas(point); }

// Reduces each lit region to its rectangle, in the order litRegions gives them; with no regions
// the result is empty.
std::vector<Rect> ControllerCustomHub::litEdgeRects() {
    std::vector<Rect> rects;
    for (const LitEdgeRegion& region : m_controller.screenEdges().litRegions())
        rects.push_back(region.rect);
    return rects;
}

WakeEffect ControllerCustomHub::wakeEffect() const { return m_controller.effectiveWakeEffect(); }

double ControllerCustomHub::effectSeconds() const {
    // Read from the settings on every call, so a changed duration applies from the next call
    // without anything to invalidate.
    return settings::effectSeconds.read(m_controller.platform().defaults);
}

std::function<void()> ControllerCustomHub::runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                                               const std::vector<Rect>& pieces, const Rect& frame,
                                                               bool darkening, double duration,
                                                               std::function<void()> completion) {
    return m_controller.blackOverlay().runWindowTransition(effect, window, pieces, frame, darkening, duration,
                                                           std::move(completion));
}

// Registers a new effect for the window and returns the number that identifies it. The counter
// belongs to the scene and only goes up here: if it stands at 7, a first effect gets 8, and a
// second one on the same window gets 9 and replaces the 8 in sceneEffectNonces, so the older
// number no longer matches the stored one.
std::uint64_t ControllerCustomHub::beginCustomEffect(std::uint32_t window) {
    SceneState& scene = m_controller.scene;
    const SceneEffectKey key{SceneEffectKind::custom, window};
    const std::uint64_t nonce = ++scene.lastEffectNonce;
    scene.sceneEffectNonces[key] = nonce;
    // A completion still pending under this key belongs to an earlier effect on the window; left
    // in place, it could be taken for the one starting now.
    scene.pendingSceneCompletions.erase(key);
    return nonce;
}

int ControllerCustomHub::session() const { return m_controller.blackout.session; }

void ControllerCustomHub::completeCustomEffect(std::uint32_t window, std::uint64_t nonce, int session) {
    // The kind and window must be the pair that beginCustomEffect used as its key. The nonce and
    // session are passed on unchecked.
    m_controller.completeSceneEffect(SceneEffectKind::custom, window, nonce, session);
}

// Only raises a flag; no layout runs inside this call.
void ControllerCustomHub::needsLayout() { m_controller.scene.geometryNeedsLayout = true; }

} // namespace nokto
