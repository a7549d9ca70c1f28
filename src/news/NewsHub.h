#pragma once

#include "common/WakeEffect.h"
#include "common/WindowInfo.h"
#include "overlay/LitBy.h"
#include "overlay/LitPart.h"
#include "lighting/LightingState.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "scene/SceneEffect.h"
#include "scene/SceneState.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// What the news side asks of the hub: the black and its session, the window scene, the lit set and its
// layout, and the window transitions. The hub's state structs are handed out where the news side keeps its
// windows in them (`newsLit`, `newsClosing`, the Follow spots and the scene-effect bookkeeping).
class NewsHub {
public:
    virtual ~NewsHub() = default;

    virtual bool blackShown() = 0;
    virtual int session() = 0;
    // A focus mode is live, Work Focus is active or Custom mode runs: news light only their window.
    virtual bool focusLightsWindowsOnly() = 0;
    // A dictation panel is on screen.
    virtual bool dictationPanelOnScreen() = 0;
    // A window is lit as the active window.
    virtual bool activeWindowLit() = 0;
    virtual void dismiss(const std::string& reason) = 0;
    virtual bool prefersPlainSurfaces() = 0;
    virtual double keyboardIdleSeconds() = 0;

    // Runs the body inside a window-scene transaction (false when none could be opened).
    virtual bool withWindowScene(const std::function<void()>& body) = 0;
    virtual std::vector<WindowInfo> sceneWindows() = 0;
    virtual std::vector<ScreenInfo> coveredScreens() = 0;
    virtual bool windowTouchesScreens(const WindowInfo& window, const std::vector<ScreenInfo>& screens) = 0;

    virtual bool isLit(std::uint32_t window, std::optional<LitBy> except) = 0;
    virtual std::vector<LitPart> currentLit() = 0;
    // The rectangles a transition of the window must leave alone: other lit parts and windows in front.
    virtual std::vector<Rect> transitionCovers(std::optional<LitBy> except, std::uint32_t window) = 0;
    virtual WakeEffect wakeEffect() = 0;
    virtual std::function<void()> runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                                      const std::vector<Rect>& pieces, const Rect& frame,
                                                      bool disappearing, Seconds duration,
                                                      std::function<void()> completion) = 0;
    virtual void completeSceneEffect(SceneEffectKind kind, std::uint32_t id, std::uint64_t nonce, int session) = 0;
    virtual void moveCenteredBack() = 0;
    virtual void applyLitScene() = 0;

    virtual LightingState& lighting() = 0;
    virtual SceneState& scene() = 0;
};

} // namespace nokto
