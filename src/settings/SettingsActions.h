#pragma once

#include "common/WakeEffect.h"
#include "modes/VelmMode.h"
#include "platform/Clock.h"

#include <functional>
#include <optional>
#include <string>

namespace nokto {

// What the settings window asks of the running program: its pages' buttons, and what the status refresh reads.
// The application shell implements it over the hub; `NoSettingsActions` gives the neutral answers, so a page
// button is inert, never harmful, until the shell is connected.
class SettingsActions {
public:
    virtual ~SettingsActions() = default;

    // Lifts the black now.
    virtual void wake() = 0;
    // Blacks out now with the saved effect.
    virtual void preview() = 0;
    // Blacks out now with `effect` for the going dark and the next wake, waiting past a wake made just before
    // and leaving a black already up for a new one.
    virtual void tryEffect(WakeEffect) {}
    // Ends the guided tour's black-out demo.
    virtual void endTutorialPreview() = 0;
    // Starts the guided tour's black-out demo (the screens come back by themselves).
    virtual void tutorialPreview() {}
    // The mode change of the home page's mode choices.
    virtual void selectMode(VelmMode) {}
    // Starts Work Focus, or stops it while it runs.
    virtual void toggleWorkFocus() {}
    // Explains and asks for the Accessibility permission.
    virtual void grantAccessibility() {}
    // Pauses automatic black-out until `end` (none: until the user resumes), then reacts to the pause.
    virtual void pauseUntil(std::optional<WallTime>) {}
    // Resumes automatic black-out and reacts to it.
    virtual void resume() {}
    // Tries a real read through Accessibility away from the main thread and tells `done`, on the main
    // thread, whether it worked.
    virtual void checkAccessibility(std::function<void(bool worked)> done) { done(true); }
    // Shows or hides the status item ("Show in menu bar").
    virtual void setMenuIcon(bool shown) = 0;
    virtual bool menuIconHidden() = 0;
    // Whether the black is up; asking also puts the settings window at the level the black asks for.
    virtual bool isBlack() = 0;
    virtual bool canUseKeyboardRecovery() = 0;
    // How to come back from the black in the running mode; never empty.
    virtual std::string wakeGuidance() {
        return "To come back, move the mouse or press a key. Press Esc three times quickly to bring everything back.";
    }
    // The notice that the running focus mode's exits are not watched (no key watch, or another program holds
    // the keyboard); none when all is well.
    virtual std::optional<std::string> focusPausedNotice() { return std::nullopt; }
    virtual bool videoNotFound() = 0;
    virtual bool videoPageLit() = 0;
    virtual bool trusted() = 0;
    // Flat drawing wanted by the desktop (reduced transparency, more contrast, less motion).
    virtual bool prefersPlainSurfaces() = 0;
    virtual bool reduceMotion() = 0;
    // Seconds since the last user input anywhere.
    virtual double secondsSinceInput() = 0;
    // The level the settings window takes now: above the black (101) while it stands, else 0.
    virtual int settingsWindowLevel() = 0;
    // Quits the program the ordinary way.
    virtual void quit() = 0;

    // The mode pages' buttons: Follow the mouse chosen (again: back to Away), the Custom picker and the
    // window picker opened.
    virtual void selectFollowMode() {}
    virtual void chooseCustom() {}
    virtual void chooseWindows() {}
};

class NoSettingsActions final : public SettingsActions {
public:
    void wake() override {}
    void preview() override {}
    void endTutorialPreview() override {}
    void setMenuIcon(bool) override {}
    bool menuIconHidden() override { return false; }
    bool isBlack() override { return false; }
    bool canUseKeyboardRecovery() override { return false; }
    bool videoNotFound() override { return false; }
    bool videoPageLit() override { return false; }
    bool trusted() override { return true; }
    bool prefersPlainSurfaces() override { return false; }
    bool reduceMotion() override { return false; }
    double secondsSinceInput() override { return 0; }
    int settingsWindowLevel() override { return 0; }
    void quit() override {}
};

} // namespace nokto
