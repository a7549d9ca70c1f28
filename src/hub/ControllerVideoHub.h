/*
 * Answers what the video code asks of its hub by handing each question to one controller, so that
 * code depends on the `VideoHub` interface and not on the controller. Many answers are plain
 * forwards, while a few join several pieces of controller state or cut a result down to a yes or
 * no. The adapter holds no state but its reference. Accessors that return a non-const reference
 * expose the controller's own data, so writes through them take effect there directly, and what
 * they return is only valid as long as the controller is.
 */
#pragma once

#include "video/VideoHub.h"

namespace nokto {

// A forward declaration is enough because this header only binds a reference; the code that uses
// the controller's members includes its full header.
class Controller;

// The hub as the centring, the crops and the resting browser bars see it: each answer is the controller's own.
class ControllerVideoHub final : public VideoHub {
public:
    // Only the reference is stored and nothing is read from the controller here. The controller
    // must outlive this object.
    explicit ControllerVideoHub(Controller& controller) : m_c(controller) {}

    std::weak_ptr<bool> lifetime() const override;
    const Platform& platform() const override;

    bool blackShown() const override;
    int session() const override;
    bool customRunning() const override;
    bool workFocusAtWork() const override;
    bool focusExitsLive() override;
    bool newsLit() const override;
    bool leftMouseDown() override;
    WindowPoint pointer() const override;
    ScreenEdges& screenEdges() override;
    bool pointOnSystemCanvas(Point point) override;
    bool launcherPanelAt(Point point) override;
    std::optional<Rect> pillFrame() override;
    const std::set<std::uint32_t>& pillCursorLeaveWindows() override;
    void noteActivatingProcess(std::int32_t pid, WallTime until) override;

    SceneState& scene() override;
    bool withWindowScene(const std::function<void()>& body) override;
    bool withWindowSceneUnmaintained(const std::function<void()>& body) override;
    std::vector<WindowInfo> sceneWindows() override;
    std::vector<WindowInfo> sceneSelectableWindows() override;
    std::vector<Rect> coveredFrames() override;
    bool touchesCoveredScreen(const WindowInfo& window) override;
    std::optional<WindowInfo> frontWindowOnCoveredScreen(std::int32_t pid,
                                                         const std::vector<WindowInfo>& windows) override;

    std::vector<LitPart> litParts() override;
    bool isLit(std::uint32_t window) override;
    std::optional<WindowInfo> litWindowAt(Point point) override;
    std::vector<WindowRect> streamLitParts(const WindowInfo& window, const std::optional<WindowRect>& video) override;
    std::vector<WindowInfo> floatingPlayerWindows() override;
    const std::vector<WindowInfo>& alwaysLitWindows() override;
    // Not const, unlike `extraVideos` below: the caller may edit the entries.
    std::map<std::uint32_t, WallTime>& spotGraceUntil() override;
    void lightWindowInUse(const WindowInfo& window, WallTime at, const std::string& who, double hold) override;
    void applyLitScene() override;

    std::optional<WindowInfo>& keptWindow() override;
    const std::string& keptReason() override;
    std::optional<std::uint32_t> keptDarkWindow() override;
    std::optional<VideoFinder::Found>& keptVideo() override;
    bool keptVideoPageLit() override;
    bool keptVideoMissing() override;
    std::optional<WallTime> keptMediaStoppedAt() override;
    void searchKeptVideoAgain() override;
    const std::map<std::uint32_t, VideoFinder::Found>& extraVideos() override;
    std::map<std::uint32_t, WindowRect>& chatColumns() override;
    const MediaResult& mediaNow() override;
    int cropGeneration() override;
    void sceneAfterKeptWindowMove(const KeptWindowMove& move) override;
    void recheckVideoWindow(bool success, const std::function<void(bool)>& completion) override;

    bool isBrowserApp(std::int32_t pid) override;
    const BrowserFocus& browserFocus() override;
    BrowserBarState& browserBars() override;
    TaskQueue& accessibilityQueue() override;
    void prepareAppAccessibility(std::int32_t pid) override;

private:
    // Not owned. Being a reference, it is never null and cannot be pointed at another controller
    // later, which also rules out assigning one adapter to another.
    Controller& m_c;
};

} // namespace nokto
