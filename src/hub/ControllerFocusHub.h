/*
 * Gives the Follow and Work Focus code a way to act on the controller through the FocusHub
 * interface. Calls pass to the controller or its state, and no result is cached here. Where a
 * method does more than forward, it guards or wraps the call: a spot's log line is checked against
 * the current black session, a fade needs an overlay, and lighting the typing window runs in a
 * scene transaction.
 */
#pragma once

#include "modes/FocusHub.h"

namespace nokto {

class Controller;

// Follow the mouse's and Work Focus's view of the hub: the controller's own operations on spots, clicks,
// drags and the Work Focus state.
class ControllerFocusHub final : public FocusHub {
public:
    explicit ControllerFocusHub(Controller& controller) : m_controller(controller) {}

    void followPointer(bool active) override;
    void followClick(Point point, const std::string& who) override;
    void raiseClickedWindow(Point point) override;
    void handleGlobalClick(Point point) override;
    bool noteVideoControlClick(Point point) override;
    void noteClickedWindow(Point point) override;
    std::optional<std::pair<std::uint32_t, std::int32_t>> lastVideoControlWindow() const override;
    WallTime videoControlGraceUntil() const override;
    // The session is the caller's number from when the raise began, compared with the current one
    // when the line is written.
    void logSpotRaise(int session, const WindowInfo& window, const std::vector<WindowInfo>& wasUnder,
                      const std::string& how) override;
    std::optional<Value::Array> sceneSystemRecords() const override;
    void pointerMotionTick(WallTime now) override;
    void updateWindowDrag() override;
    bool highRateWindowDrag() override;
    bool windowDragMoveActive() const override;
    void updateDragHoverTarget(WallTime now) override;
    void applyWorkFocusLighting() override;
    void resumePendingMode() override;
    void trackActiveWindow() override;
    bool activeWindowTrackDue() override;
    std::optional<std::uint32_t> lastActiveWindow() const override;
    std::vector<WindowInfo> workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                const std::vector<ScreenInfo>& screens) override;
    void rememberWorkWindow(std::uint32_t window) override;
    // Does nothing while the controller has no overlay.
    void fadeBlackPanels(double opacity) override;
    void lightWindowInUse(const WindowInfo& window, WallTime at, const std::string& who, double hold) override;
    void lightTypingWindow(std::int32_t pid, const InputEvent& key) override;

private:
    // Borrowed, not owned, so this object must not be used after the controller is destroyed.
    Controller& m_controller;
};

} // namespace nokto
