#pragma once

#include "common/WindowInfo.h"
#include "edges/ScreenEdges.h"
#include "overlay/LitPart.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "scene/KeptWindowMove.h"
#include "scene/SceneState.h"
#include "video/BrowserBarState.h"
#include "video/BrowserFocus.h"
#include "video/MediaResult.h"
#include "video/VideoFinder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// What the centring, the crops and the resting browser bars ask of the hub: the black and its mode, the window
// scene, the lit set, the kept window with its video, and the browser records. Where the video side keeps its
// data in the hub's state (the kept window's video and chat column, the bar record, the Follow spots' grace),
// the hub hands that out. These types may outlive the hub, so they ask only while `lifetime()` holds.
class VideoHub {
public:
    virtual ~VideoHub() = default;

    // Turns false when the hub goes.
    virtual std::weak_ptr<bool> lifetime() const = 0;
    virtual const Platform& platform() const = 0;

    // --- The black and the modes ---
    virtual bool blackShown() const = 0;
    virtual int session() const = 0;
    virtual bool customRunning() const = 0;
    // Work Focus is on and the user has not stepped away.
    virtual bool workFocusAtWork() const = 0;
    // The focus modes' exits are live: a click on the black may reach a window.
    virtual bool focusExitsLive() = 0;
    // News light a window or a screen.
    virtual bool newsLit() const = 0;
    virtual bool leftMouseDown() = 0;
    // The pointer in window-server coordinates.
    virtual WindowPoint pointer() const = 0;
    virtual ScreenEdges& screenEdges() = 0;
    virtual bool pointOnSystemCanvas(Point point) = 0;
    // A launcher's panel over a covered screen holds the point (screen coordinates).
    virtual bool launcherPanelAt(Point point) = 0;
    // The kept-window pill's frame while it is shown.
    virtual std::optional<Rect> pillFrame() = 0;
    // Windows blacked out from the pill while the pointer is still on them: a click there leaves them dark.
    virtual const std::set<std::uint32_t>& pillCursorLeaveWindows() = 0;
    virtual void noteActivatingProcess(std::int32_t pid, WallTime until) = 0;

    // --- The window scene ---
    virtual SceneState& scene() = 0;
    // Runs the body inside a window-scene transaction (false when none could be opened).
    virtual bool withWindowScene(const std::function<void()>& body) = 0;
    // The same without the scene's maintenance pass.
    virtual bool withWindowSceneUnmaintained(const std::function<void()>& body) = 0;
    virtual std::vector<WindowInfo> sceneWindows() = 0;
    virtual std::vector<WindowInfo> sceneSelectableWindows() = 0;
    virtual std::vector<Rect> coveredFrames() = 0;
    virtual bool touchesCoveredScreen(const WindowInfo& window) = 0;
    // The process's first window of `windows`, when its centre lies on a covered screen.
    virtual std::optional<WindowInfo> frontWindowOnCoveredScreen(std::int32_t pid,
                                                                 const std::vector<WindowInfo>& windows) = 0;

    // --- The lit set ---
    virtual std::vector<LitPart> litParts() = 0;
    virtual bool isLit(std::uint32_t window) = 0;
    virtual std::optional<WindowInfo> litWindowAt(Point point) = 0;
    // The parts of a window a stream layout lights around its video.
    virtual std::vector<WindowRect> streamLitParts(const WindowInfo& window, const std::optional<WindowRect>& video) = 0;
    virtual std::vector<WindowInfo> floatingPlayerWindows() = 0;
    virtual const std::vector<WindowInfo>& alwaysLitWindows() = 0;
    virtual std::map<std::uint32_t, WallTime>& spotGraceUntil() = 0;
    virtual void lightWindowInUse(const WindowInfo& window, WallTime at, const std::string& who, double hold) = 0;
    virtual void applyLitScene() = 0;

    // --- The kept window and its video ---
    virtual std::optional<WindowInfo>& keptWindow() = 0;
    // Why the window is kept ("media …", "… floating player").
    virtual const std::string& keptReason() = 0;
    // The kept window held dark, if any.
    virtual std::optional<std::uint32_t> keptDarkWindow() = 0;
    virtual std::optional<VideoFinder::Found>& keptVideo() = 0;
    // The kept window's video was not found and its page is lit instead.
    virtual bool keptVideoPageLit() = 0;
    // A missed walk for the kept window's video is being counted.
    virtual bool keptVideoMissing() = 0;
    virtual std::optional<WallTime> keptMediaStoppedAt() = 0;
    // The page may have changed: the kept window's video is looked for again.
    virtual void searchKeptVideoAgain() = 0;
    virtual const std::map<std::uint32_t, VideoFinder::Found>& extraVideos() = 0;
    virtual std::map<std::uint32_t, WindowRect>& chatColumns() = 0;
    virtual const MediaResult& mediaNow() = 0;
    // The crop policy's generation, bumped at every change of it.
    virtual int cropGeneration() = 0;
    // One step of a kept window's move: the lit hole, the video and the chat column go along.
    virtual void sceneAfterKeptWindowMove(const KeptWindowMove& move) = 0;
    // The move ended: the kept window's video is looked for again before `completion` runs.
    virtual void recheckVideoWindow(bool success, const std::function<void(bool)>& completion) = 0;

    // --- Browsers ---
    virtual bool isBrowserApp(std::int32_t pid) = 0;
    // The front browser's text focus as last read.
    virtual const BrowserFocus& browserFocus() = 0;
    virtual BrowserBarState& browserBars() = 0;
    // The serial queue of accessibility reads, shared with the hub's own.
    virtual TaskQueue& accessibilityQueue() = 0;
    // Turns the app's accessibility tree on, once per app, on that queue.
    virtual void prepareAppAccessibility(std::int32_t pid) = 0;
};

} // namespace nokto
