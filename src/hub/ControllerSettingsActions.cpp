// What the settings window asks of the hub, answered over the controller's own entries.
#include "hub/ControllerSettingsActions.h"

#include "hub/AccessibilityProbe.h"
#include "hub/Controller.h"
#include "hub/WakeGuidance.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"

namespace nokto {

void ControllerSettingsActions::wake() { m_controller.wakeNowFromSettings(); }

void ControllerSettingsActions::preview() { m_controller.performBlackOutNow(); }

void ControllerSettingsActions::tryEffect(WakeEffect effect) { m_controller.tryEffect(effect); }

void ControllerSettingsActions::endTutorialPreview() { m_controller.finishTutorialDemo(); }

void ControllerSettingsActions::tutorialPreview() { m_controller.startTutorialDemo(); }

void ControllerSettingsActions::selectMode(VelmMode mode) { m_controller.changeMode(mode); }

void ControllerSettingsActions::toggleWorkFocus() { m_controller.toggleWorkFocus(); }

void ControllerSettingsActions::grantAccessibility() { m_controller.askAccessibilityPermission(); }

// The icon is refreshed last, after the new pause end has been handed to the controller, so that
// it is not redrawn from the state before the pause.
void ControllerSettingsActions::pauseUntil(std::optional<WallTime> end) {
    Controller& c = m_controller;
    c.clearSceneFailure();
    c.setPausedUntil(end);
    c.statusItem().refreshStatusIcon();
}

// Only writes the store and refreshes the icon. The mode itself comes back through
// Controller::applyModeSettings, which sees enabled differ from its applied copy and calls
// applyWorkFocusState.
void ControllerSettingsActions::resume() {
    Controller& c = m_controller;
    Defaults& d = c.platform().defaults;
    c.clearSceneFailure();
    settings::pausedUntil.write(d, std::nullopt);
    settings::enabled.write(d, true);
    logLine("resumed");
    c.statusItem().refreshStatusIcon();
}

// Overlapping probes share one queue, created by the first and counted in m_probesWaiting. With
// two waiting, the first answer lowers the count to 1 and leaves the queue alone; the second
// reaches 0 and releases it.
void ControllerSettingsActions::checkAccessibility(std::function<void(bool worked)> done) {
    const Platform& p = m_controller.platform();
    if (!m_probeQueue)
        m_probeQueue = p.runLoop.makeQueue("nokto.settings-ax-probe");
    ++m_probesWaiting;
    std::weak_ptr<bool> alive = m_alive;
    probeAccessibilityPermission(p.workspace, *m_probeQueue, p.runLoop, focusedWindowRead(p.accessibility),
                                 [this, alive, done = std::move(done)](bool worked) {
                                     // The token is tested before any member is touched, because
                                     // the answer may come after this object is destroyed. The
                                     // caller's done still runs in that case, so it must not rely
                                     // on this object.
                                     if (!alive.expired() && --m_probesWaiting == 0)
                                         m_probeQueue.reset();
                                     done(worked);
                                 });
}

void ControllerSettingsActions::setMenuIcon(bool shown) {
    m_controller.platform().statusBarItem.setWanted(shown);
    logLine(shown ? "menu-bar icon shown" : "menu-bar icon hidden by the Settings switch");
}

// Reads whether the item is actually visible, not the wish stored by setMenuIcon, so the two can
// differ.
bool ControllerSettingsActions::menuIconHidden() { return !m_controller.platform().statusBarItem.isVisible(); }

// Not a pure query: each call first raises the settings window above the black, then answers.
bool ControllerSettingsActions::isBlack() {
    m_controller.appWindows().raiseSettingsAboveBlack();
    return m_controller.isBlackShown();
}

bool ControllerSettingsActions::canUseKeyboardRecovery() { return m_controller.keysMonitored(); }

std::string ControllerSettingsActions::wakeGuidance() {
    Controller& c = m_controller;
    const Defaults& d = c.platform().defaults;
    WakeGuidanceFacts facts;
    // The order decides when several settings are on: a running Work Focus wins, then Follow, then
    // Custom. With spotlight and focusMode both set, the guidance is for Follow; with none,
    // facts.mode keeps its default.
    if (c.blackout.workFocus.on)
        facts.mode = FocusModeName::workFocus;
    else if (settings::spotlight.read(d))
        facts.mode = FocusModeName::follow;
    else if (settings::focusMode.read(d))
        facts.mode = FocusModeName::custom;
    facts.focusExitsLive = c.focusExitsLive();
    // The shortcut is mentioned only while it is registered, so the guidance does not offer keys
    // that would do nothing.
    if (c.statusItem().workFocusShortcutRegistered())
        facts.workFocusShortcut = c.statusItem().workFocusShortcutText();
    facts.followOnClick = followOnClick(d);
    facts.customOnClick = settings::customTrigger.read(d) == "click";
    facts.focusPausedNotice = c.secureTypingNotice();
    return wakeGuidanceText(facts);
}

std::optional<std::string> ControllerSettingsActions::focusPausedNotice() { return m_controller.secureTypingNotice(); }

bool ControllerSettingsActions::videoNotFound() { return m_controller.keep.videoNotFound; }

bool ControllerSettingsActions::videoPageLit() { return m_controller.lighting.videoPageLit; }

bool ControllerSettingsActions::trusted() { return m_controller.platform().accessibility.isEnabled(); }

bool ControllerSettingsActions::prefersPlainSurfaces() { return m_controller.prefersPlainSurfaces(); }

bool ControllerSettingsActions::reduceMotion() { return m_controller.appearance().reducesMotion(); }

double ControllerSettingsActions::secondsSinceInput() { return m_controller.secondsSinceInput(); }

// Gives the raised level only while black is shown, the focus exits are live and neither Work
// Focus nor Custom is in its away state; otherwise the window stays at level 0.
int ControllerSettingsActions::settingsWindowLevel() {
    Controller& c = m_controller;
    if (!c.isBlackShown() || !c.focusExitsLive() || c.blackout.workFocus.away || c.blackout.customAway)
        return 0;
    // Long idleness also drops the window back. A setting of 10 gives 10 * 60 = 600 seconds, and
    // exactly 600 already counts; zero or less turns this limit off.
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(c.platform().defaults);
    if (minutes > 0 && c.secondsSinceInput() >= double(minutes) * 60)
        return 0;
    return 101;
}

void ControllerSettingsActions::quit() { m_controller.terminationRequested(); }

void ControllerSettingsActions::selectFollowMode() { m_controller.changeMode(VelmMode::follow); }

void ControllerSettingsActions::chooseCustom() { m_controller.showCustomPicker(); }

void ControllerSettingsActions::chooseWindows() { m_controller.openWindowPicker(std::nullopt); }


} // namespace nokto
