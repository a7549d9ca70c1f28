/*
 * Lets the screen edges read and change the controller's state through the EdgesHub interface,
 * without depending on the controller itself. The object keeps no state of its own: each call goes
 * through one reference, so a value set here is at once what the rest of the controller sees.
 * Questions about windows depend on whether a scene snapshot exists, and inWindowScene runs a body
 * inside a scene transaction.
 */
#pragma once

#include "edges/EdgesHub.h"

namespace nokto {

// A forward declaration is enough for the reference below; the source file includes the full
// class.
class Controller;

// The screen edges' view of the hub: the black and its mode, the covered screens, the scene, the Follow
// spots, the capture hold and scoped input kept in the controller's state, and the overlay's lowered bands.
class ControllerEdgesHub final : public EdgesHub {
public:
    // Explicit, so a Controller does not turn into a hub by itself.
    explicit ControllerEdgesHub(Controller& controller) : m_controller(controller) {}

    bool isBlackShown() const override;
    bool focusExitsLive() override;
    bool bandsHeldUp() const override;
    std::vector<ScreenInfo> coveredScreens() const override;
    bool rested() override;
    bool hasWindowScene() const override;
    void inWindowScene(const std::function<void()>& body) override;
    std::optional<Value::Array> sceneSystemRecords() const override;
    bool pointOnSystemCanvas(Point point) override;
    std::optional<Rect> firstWindowFrameOf(std::int32_t pid) override;
    void applyLitScene() override;
    bool dropFreshlyHoveredSpots(WallTime now) override;
    void forgetLastRealKey() override;
    Seconds lastRealKey() const override;
    WallTime lastLauncherPress() const override;
    void setLastLauncherPress(WallTime at) override;
    void setLoweredBands(const std::map<std::uint32_t, BandLevel>& levels,
                         const std::map<std::uint32_t, std::vector<Rect>>& suppressedHoles,
                         const std::vector<std::pair<Rect, BandLevel>>& coverLevels) override;
    std::optional<Seconds> captureStart() const override;
    void setCaptureStart(std::optional<WallTime> start) override;
    Seconds captureUntil() const override;
    void setCaptureUntil(WallTime until) override;
    bool inputScoped() const override;
    std::vector<Rect> scopedFrames() const override;
    void noteCoveredInput(Seconds at) override;
    FrontOnCovered frontOnCovered() const override;
    void setFrontOnCovered(FrontOnCovered answer) override;
    std::optional<std::int32_t> lastFrontApp() const override;
    std::optional<Rect> ownWindowFrame(std::optional<std::uint32_t> window) const override;
    bool ownAppActive() const override;

private:
    // Not owned: the controller has to outlive this object.
    Controller& m_controller;
};

} // namespace nokto
