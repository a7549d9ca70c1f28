// Follow the mouse's and Work Focus's view of the hub: each answer is the controller's own operation.
#include "hub/ControllerFocusHub.h"

#include "hub/Controller.h"
#include "overlay/Overlay.h"

namespace nokto {

void ControllerFocusHub::followPointer(bool active) { m_controller.followPointer(active); }
void ControllerFocusHub::followClick(Point point, const std::string& who) { m_controller.followClick(point, who); }
void ControllerFocusHub::raiseClickedWindow(Point point) { m_controller.raiseClickedWindow(point); }
void ControllerFocusHub::handleGlobalClick(Point point) { m_controller.handleGlobalClick(point); }
bool ControllerFocusHub::noteVideoControlClick(Point point) { return m_controller.noteVideoControlClick(point); }
void ControllerFocusHub::noteClickedWindow(Point point) { m_controller.noteClickedWindow(point); }

// Comes from the follow state, while the grace time that videoControlGraceUntil returns is kept in
// the blackout state.
std::optional<std::pair<std::uint32_t, std::int32_t>> ControllerFocusHub::lastVideoControlWindow() const {
    return m_controller.follow.lastVideoControlWindow;
}

WallTime ControllerFocusHub::videoControlGraceUntil() const { return m_controller.blackout.videoControlGraceUntil; }

void ControllerFocusHub::logSpotRaise(int session, const WindowInfo& window, const std::vector<WindowInfo>& wasUnder,
                                      const std::string& how) {
    Controller& c = m_controller;
    // The line belongs to the black session it was requested in. Asked for in session 4 and
    // arriving in session 5, or after the black has gone, it is dropped, since its window lists
    // describe an earlier state.
    if (c.blackout.session != session || !c.isBlackShown())
        return;
    // The lambda holds the arguments by reference, so it has to run before this call returns and
    // must not be stored.
    c.withWindowScene([&] { c.logSpotRaise(window, wasUnder, how); });
}

// Empty when there is no snapshot and also when the snapshot itself carries no records; the caller
// cannot tell the two apart.
std::optional<Value::Array> ControllerFocusHub::sceneSystemRecords() const {
    const auto& snapshot = m_controller.scene.geometrySnapshot;
    return snapshot ? snapshot->systemRecords : std::nullopt;
}

void ControllerFocusHub::pointerMotionTick(WallTime now) { m_controller.pointerMotionTick(now); }
void ControllerFocusHub::updateWindowDrag() { m_controller.updateWindowDrag(); }
bool ControllerFocusHub::highRateWindowDrag() { return m_controller.highRateWindowDrag(); }
// Reads the stored flag only, whereas highRateWindowDrag asks the controller to work its answer
// out.
bool ControllerFocusHub::windowDragMoveActive() const { return m_controller.lighting.windowDragMoveActive; }
void ControllerFocusHub::updateDragHoverTarget(WallTime now) { m_controller.updateDragHoverTarget(now); }
void ControllerFocusHub::applyWorkFocusLighting() { m_controller.applyWorkFocusLighting(); }
void ControllerFocusHub::resumePendingMode() { m_controller.resumePendingMode(); }
void ControllerFocusHub::trackActiveWindow() { m_controller.trackActiveWindow(); }
bool ControllerFocusHub::activeWindowTrackDue() { return m_controller.activeWindowTrackDue(); }
// Empty as long as no active window has been noted.
std::optional<std::uint32_t> ControllerFocusHub::lastActiveWindow() const { return m_controller.keep.lastActiveWindow; }

std::vector<WindowInfo> ControllerFocusHub::workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                                const std::vector<ScreenInfo>& screens) {
    return m_controller.workFocusLitWindows(windows, screens);
}

// Goes straight to the Work Focus state and lays nothing out; applyWorkFocusLighting is a separate
// call.
void ControllerFocusHub::rememberWorkWindow(std::uint32_t window) { m_controller.blackout.workFocus.remember(window); }

void ControllerFocusHub::fadeBlackPanels(double opacity) {
    // Without an overlay there are no panels to fade, and the request is dropped rather than kept
    // for later.
    if (Overlay* black = m_controller.overlay)
        black->fadeBlackPanels(true, opacity);
}

void ControllerFocusHub::lightWindowInUse(const WindowInfo& window, WallTime at, const std::string& who, double hold) {
    m_controller.lightWindowInUse(window, at, who, hold);
}

// Wraps the controller's method of the same name in a scene transaction, which the plain forwards
// in this class do not do.
void ControllerFocusHub::lightTypingWindow(std::int32_t pid, const InputEvent& key) {
    Controller& c = m_controller;
    // The clock is read inside the body, so the time is that of the lighting itself and not of the
    // caller's request.
    c.sceneTransaction(false, true, false,
                       [&] { c.lightTypingWindow(pid, key, c.platform().clock.now()); });
}

} // namespace nokto
