/*
 * Declares an adapter that lets code written against NewsHub question and steer a Controller
 * without depending on that class, which is only forward-declared here. Some calls ask about the
 * black, the windows and the screens; others dismiss, relight or run a window transition. The
 * adapter keeps no state besides its reference, and lighting() and scene() hand out mutable
 * references, so a caller's writes land directly in the state they refer to.
 */
#pragma once

#include "news/NewsHub.h"

namespace nokto {

class Controller;

// The hub as the news side sees it: each answer is the controller's own.
class ControllerNewsHub final : public NewsHub {
public:
    explicit ControllerNewsHub(Controller& controller) : m_c(controller) {}

    bool blackShown() override;
    int session() override;
    bool focusLightsWindowsOnly() override;
    bool dictationPanelOnScreen() override;
    bool activeWindowLit() override;
    void dismiss(const std::string& reason) override;
    bool prefersPlainSurfaces() override;
    double keyboardIdleSeconds() override;
    bool withWindowScene(const std::function<void()>& body) override;
    std::vector<WindowInfo> sceneWindows() override;
    std::vector<ScreenInfo> coveredScreens() override;
    bool windowTouchesScreens(const WindowInfo& window, const std::vector<ScreenInfo>& screens) override;
    bool isLit(std::uint32_t window, std::optional<LitBy> except) override;
    std::vector<LitPart> currentLit() override;
    std::vector<Rect> transitionCovers(std::optional<LitBy> except, std::uint32_t window) override;
    WakeEffect wakeEffect() override;
    std::function<void()> runWindowTransition(WakeEffect effect, const WindowInfo& window,
                                              const std::vector<Rect>& pieces, const Rect& frame, bool disappearing,
                                              Seconds duration, std::function<void()> completion) override;
    void completeSceneEffect(SceneEffectKind kind, std::uint32_t id, std::uint64_t nonce, int session) override;
    void moveCenteredBack() override;
    void applyLitScene() override;
    LightingState& lighting() override;
    SceneState& scene() override;

private:
    // Borrowed, not owned: the controller must outlive this object.
    Controller& m_c;
};

} // namespace nokto
