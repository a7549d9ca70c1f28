#pragma once

#include "platform/RunLoop.h"
#include "settings/SettingsActions.h"

#include <memory>

namespace nokto {

class Controller;

// The settings window's requests, answered by the hub: waking, blacking out, the status item, the live
// figures of the status refresh and the level the window takes above the black.
class ControllerSettingsActions final : public SettingsActions {
public:
    explicit ControllerSettingsActions(Controller& controller) : m_controller(controller) {}

    void wake() override;
    void preview() override;
    void tryEffect(WakeEffect effect) override;
    void endTutorialPreview() override;
    void tutorialPreview() override;
    void selectMode(VelmMode mode) override;
    void toggleWorkFocus() override;
    void grantAccessibility() override;
    void pauseUntil(std::optional<WallTime> end) override;
    void resume() override;
    void checkAccessibility(std::function<void(bool worked)> done) override;
    void setMenuIcon(bool shown) override;
    bool menuIconHidden() override;
    bool isBlack() override;
    bool canUseKeyboardRecovery() override;
    std::string wakeGuidance() override;
    std::optional<std::string> focusPausedNotice() override;
    bool videoNotFound() override;
    bool videoPageLit() override;
    bool trusted() override;
    bool prefersPlainSurfaces() override;
    bool reduceMotion() override;
    double secondsSinceInput() override;
    int settingsWindowLevel() override;
    void quit() override;
    void selectFollowMode() override;
    void chooseCustom() override;
    void chooseWindows() override;

private:
    Controller& m_controller;
    // The probes' queue, kept only while a probe waits for its answer: they are few, and its thread is let go.
    std::unique_ptr<TaskQueue> m_probeQueue;
    int m_probesWaiting = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
