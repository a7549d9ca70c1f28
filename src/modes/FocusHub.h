#pragma once

#include "common/WindowInfo.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Input.h"
#include "platform/Screens.h"
#include "platform/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

// What Follow the mouse and Work Focus ask back of the hub: the operations that work on the black's spots,
// its window scene and its clicks, which the hub holds.
class FocusHub {
public:
    virtual ~FocusHub() = default;

    // Follow the mouse and clicks.
    virtual void followPointer(bool active) = 0;
    virtual void followClick(Point point, const std::string& who) = 0;
    virtual void raiseClickedWindow(Point point) = 0;
    virtual void handleGlobalClick(Point point) = 0;
    virtual bool noteVideoControlClick(Point point) = 0;
    virtual void noteClickedWindow(Point point) = 0;
    virtual std::optional<std::pair<std::uint32_t, std::int32_t>> lastVideoControlWindow() const = 0;
    virtual WallTime videoControlGraceUntil() const = 0;
    // Logs, inside a scene of the same black-out, how a spot raised over the windows hiding it went.
    virtual void logSpotRaise(int session, const WindowInfo& window, const std::vector<WindowInfo>& wasUnder,
                              const std::string& how) = 0;
    virtual std::optional<Value::Array> sceneSystemRecords() const = 0;

    // Drags and pointer motion.
    virtual void pointerMotionTick(WallTime now) = 0;
    virtual void updateWindowDrag() = 0;
    virtual bool highRateWindowDrag() = 0;
    virtual bool windowDragMoveActive() const = 0;
    virtual void updateDragHoverTarget(WallTime now) = 0;

    // Work Focus and windows taken into use.
    virtual void applyWorkFocusLighting() = 0;
    virtual void resumePendingMode() = 0;
    virtual void trackActiveWindow() = 0;
    virtual bool activeWindowTrackDue() = 0;
    virtual std::optional<std::uint32_t> lastActiveWindow() const = 0;
    virtual std::vector<WindowInfo> workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                        const std::vector<ScreenInfo>& screens) = 0;
    virtual void rememberWorkWindow(std::uint32_t window) = 0;
    virtual void fadeBlackPanels(double opacity) = 0;
    virtual void lightWindowInUse(const WindowInfo& window, WallTime at, const std::string& who, double hold) = 0;
    virtual void lightTypingWindow(std::int32_t pid, const InputEvent& key) = 0;
};

} // namespace nokto
