#pragma once

// Modes (src/modes/): the lighting modes (focus modes, Work Focus, Custom mode and its picker, the window
// picker, pointer panels, companion windows). `Modes` is what the hub asks of it; the hub's side (following the
// pointer and clicks, typing, drags, resuming a mode) is in src/hub/modes/, and the views in src/modes/view/.

#include "common/WindowInfo.h"
#include "modes/CustomScene.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Input.h"
#include "platform/Screens.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nokto {

// A window held in the running focus mode for some seconds ("new window", "newly opened app").
struct ModeLightingRequest {
    WindowInfo window;
    std::string who;
    double holdSeconds = 0;
};

// What the hub asks of the lighting modes: Custom's marks and reveals, Work Focus's working windows,
// Follow the mouse's pointer and drags, and the companions of a lit window. `NoModes` answers as if no
// mode kept anything of its own: nothing marked, no companions, nothing followed.
class Modes {
public:
    virtual ~Modes() = default;

    // --- Launch -------------------------------------------------------------------------------------------
    virtual void loadCustomStore() = 0;
    virtual void installClickMonitor() = 0;
    virtual void applyWorkFocusState() = 0;

    // --- Custom -------------------------------------------------------------------------------------------
    // The marks, windows and reveals of the running Custom scene; the hub fills in running, away and
    // rest-dark from its own state.
    virtual void fillCustomScene(CustomScene& scene) = 0;
    virtual void refreshCustomActions() = 0;
    virtual void pruneCustomReveals() = 0;
    // Whether unmarked windows go dark in Custom.
    virtual bool customRestDark() = 0;
    // The Custom window under a point (screen coordinates) and whether it is marked to vanish.
    virtual std::optional<std::pair<WindowInfo, bool>> customWindowAt(Point point) = 0;
    virtual std::vector<Rect> customWindowFrames() = 0; // screen coordinates
    virtual void revealCustomWindow(WallTime now, bool force) = 0;
    virtual void updateCustomRevealDrag(const WindowInfo& window, WallTime now) = 0;
    // Custom's own going-dark effects: whether a window's is still playing, and its end.
    virtual bool customEffectClosing(std::uint32_t windowNumber) = 0;
    virtual void finishCustomEffect(std::uint32_t windowNumber) = 0;

    // --- Work Focus ---------------------------------------------------------------------------------------
    virtual void trackActiveWindow() = 0;
    // Whether tracking could find anything new: the window list or the app in front changed since it last
    // ran. The tick sleeps over the whole seconds where it could not.
    virtual bool activeWindowTrackDue() = 0;
    virtual std::optional<std::uint32_t> lastActiveWindow() = 0;
    virtual std::vector<WindowInfo> workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                        const std::vector<ScreenInfo>& screens) = 0;
    virtual void fadeBlackPanels(double level) = 0;
    virtual void rememberWorkWindow(const WindowInfo& window) = 0;
    virtual void applyWorkFocusLighting() = 0;

    // --- Follow the mouse, clicks and drags ---------------------------------------------------------------
    virtual bool clickHitsLitWindow(Point point) = 0;
    virtual void trackPointer(Point point, const std::string& who) = 0;
    virtual void raiseClickedWindow(Point point) = 0;
    virtual bool noteVideoControlClick(Point point) = 0;
    virtual void updateDragHoverTarget(WallTime now) = 0;
    virtual bool windowDragMoveActive() = 0;
    virtual void followPointer(bool force) = 0;
    virtual void updateWindowDrag() = 0;
    virtual void pointerMotionTick(WallTime now) = 0;
    virtual bool beginWindowDragTracking() = 0;
    // Starts the pointer-motion pulses; false when nothing moves, and the pulses stop.
    virtual bool startPointerMotion() = 0;
    virtual bool leftMouseDown() = 0;
    // The window and process whose player controls were clicked last, and until when that click counts.
    virtual std::optional<std::pair<std::uint32_t, std::int32_t>> lastVideoControlWindow() = 0;
    virtual WallTime videoControlGraceUntil() = 0;
    virtual void restoreModeLighting(const ModeLightingRequest& request) = 0;
    // Checks a spot raise 0.3 s later inside a scene transaction and logs how it went.
    virtual void raiseSpotlightWindow(int session, const WindowInfo& window, const std::vector<WindowInfo>& hiding,
                                      const std::string& suffix) = 0;
    // Whether a pop-up menu of the raw window records holds the point (top-left origin).
    virtual bool popUpMenuAt(WindowPoint point) = 0;

    // --- Companions -------------------------------------------------------------------------------------
    // The companions (sheets, panels, pop-overs of the same app) of the anchor windows among `windows`.
    virtual std::vector<WindowInfo> addCompanionWindows(const std::set<std::uint32_t>& anchors,
                                                        const std::vector<WindowInfo>& windows) = 0;
    virtual bool isCompanionWindow(const WindowInfo& window, const WindowInfo& of) = 0;
    virtual bool isUtilityApp(const std::string& owner) = 0;
    // Forgets what the companion rule remembers of windows no longer listed.
    virtual void pruneWindowCaches(const std::unordered_set<std::uint32_t>& listed) = 0;
    // A key-down while the black is shown in a focus mode, from the frontmost app's process.
    virtual void keyTyped(std::int32_t pid, const InputEvent& key) = 0;
};

class NoModes : public Modes {
public:
    void loadCustomStore() override {}
    void installClickMonitor() override {}
    void applyWorkFocusState() override {}
    void fillCustomScene(CustomScene&) override {}
    void refreshCustomActions() override {}
    void pruneCustomReveals() override {}
    bool customRestDark() override { return true; }
    std::optional<std::pair<WindowInfo, bool>> customWindowAt(Point) override { return std::nullopt; }
    std::vector<Rect> customWindowFrames() override { return {}; }
    void revealCustomWindow(WallTime, bool) override {}
    void updateCustomRevealDrag(const WindowInfo&, WallTime) override {}
    bool customEffectClosing(std::uint32_t) override { return false; }
    void finishCustomEffect(std::uint32_t) override {}
    void trackActiveWindow() override {}
    bool activeWindowTrackDue() override { return true; }
    std::optional<std::uint32_t> lastActiveWindow() override { return std::nullopt; }
    std::vector<WindowInfo> workFocusLitWindows(const std::vector<WindowInfo>&, const std::vector<ScreenInfo>&) override {
        return {};
    }
    void fadeBlackPanels(double) override {}
    void rememberWorkWindow(const WindowInfo&) override {}
    void applyWorkFocusLighting() override {}
    bool clickHitsLitWindow(Point) override { return false; }
    void trackPointer(Point, const std::string&) override {}
    void raiseClickedWindow(Point) override {}
    bool noteVideoControlClick(Point) override { return false; }
    void updateDragHoverTarget(WallTime) override {}
    bool windowDragMoveActive() override { return false; }
    void followPointer(bool) override {}
    void updateWindowDrag() override {}
    void pointerMotionTick(WallTime) override {}
    bool beginWindowDragTracking() override { return false; }
    bool startPointerMotion() override { return false; }
    bool leftMouseDown() override { return false; }
    std::optional<std::pair<std::uint32_t, std::int32_t>> lastVideoControlWindow() override { return std::nullopt; }
    WallTime videoControlGraceUntil() override { return distantPast; }
    void restoreModeLighting(const ModeLightingRequest&) override {}
    void raiseSpotlightWindow(int, const WindowInfo&, const std::vector<WindowInfo>&, const std::string&) override {}
    bool popUpMenuAt(WindowPoint) override { return false; }
    std::vector<WindowInfo> addCompanionWindows(const std::set<std::uint32_t>&, const std::vector<WindowInfo>&) override {
        return {};
    }
    bool isCompanionWindow(const WindowInfo&, const WindowInfo&) override { return false; }
    bool isUtilityApp(const std::string&) override { return false; }
    void pruneWindowCaches(const std::unordered_set<std::uint32_t>&) override {}
    void keyTyped(std::int32_t, const InputEvent&) override {}
};

} // namespace nokto
