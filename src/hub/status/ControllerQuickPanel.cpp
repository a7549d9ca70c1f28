// The quick panel's bridge on the controller: the snapshot the panel shows, built afresh whenever it asks,
// the actions it sends, and its kept-window buttons, which act on the window the panel's card named.
#include "hub/Controller.h"

#include "common/CoveredScreens.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "install/Updates.h"
#include "settings/AppWindows.h"
#include "status/PauseSchedule.h"
#include "status/RestedTime.h"
#include "status/StatusItem.h"
#include "status/StatusMenu.h"

#include <algorithm>

namespace nokto {

namespace {

using Kind = StatusPopoverAction::Kind;

// Builds the panel's snapshot from settings and live state, and carries out the actions the panel
// sends back. Titles and modes are chosen by the first test that matches, so the order of the
// tests is the priority: a pause outranks missing screens, which outrank a running mode, which
// outranks a plain black. The panel may act on an older snapshot, so the kept-window buttons
// compare the window it named with the one kept now.
std::string snapshotTitle(const Controller& c, bool enabled, bool hasScreens, bool spotlight) {
    if (!enabled)
        return "Paused";
    if (!hasScreens)
        return "No screen chosen";
    if (c.blackout.customRunning)
        return c.blackout.customAway ? "Custom · stepped away" : "Custom";
    if (c.blackout.workFocus.on)
        return c.blackout.workFocus.away ? "Work Focus · stepped away" : "Work Focus";
    if (c.isBlackShown())
        return spotlight ? "Follow the mouse" : "Resting";
    return "Ready";
}

// Work focus comes from the running state and goes first; the others come from settings. With
// spotlight and focusMode both on, follow is returned, and away is what remains when nothing is
// on.
StatusPopoverMode selectedMode(bool workFocusOn, const Defaults& d) {
    if (workFocusOn)
        return StatusPopoverMode::work;
    if (settings::spotlight.read(d))
        return StatusPopoverMode::follow;
    if (settings::focusMode.read(d))
        return StatusPopoverMode::custom;
    return StatusPopoverMode::away;
}

} // namespace

// Missing permission matters only while the current settings make the program read other apps'
// elements; otherwise the panel asks for nothing.
bool Controller::quickPanelNeedsAccessibility() const {
    const Defaults& d = m_platform.defaults;
    return !m_platform.accessibility.isEnabled() && readsOtherAppsElements(d);
}

StatusPopoverSnapshot Controller::statusSnapshot() {
    const Defaults& d = m_platform.defaults;
    // One reading of the clock serves the rested times and the resume time, so they all describe
    // the same moment.
    const WallTime now = m_platform.clock.now();
    const bool hasScreens = !coveredScreens(uncoveredScreenKeys(d, m_platform.screens), d, m_platform.screens).empty();
    const bool enabled = settings::enabled.read(d);
    const bool spotlight = settings::spotlight.read(d);

    StatusPopoverSnapshot s;
    s.title = snapshotTitle(*this, enabled, hasScreens, spotlight);
    s.detail = hasScreens ? statusText() : "Choose which screens Nokto covers in Settings.";
    const double today = restedSecondsTodayNow(d, now, blackout.restedFrom);
    const double total = restedSecondsTotalNow(d, now, blackout.restedFrom);
    s.restedText = shortDurationText(today);
    // A total under a minute is left empty: 59 seconds gives no text, 60 gives the compact
    // duration.
    s.totalRestedText = total >= 60 ? compactDurationText(total) : std::string();
    s.selectedMode = selectedMode(blackout.workFocus.on, d);
    s.isBlack = isBlackShown();
    s.isEnabled = enabled;
    s.hasChosenScreens = hasScreens;
    s.followOnClick = followOnClick(d);
    s.stayAwake = settings::stayAwake.read(d);
    s.agentMode = settings::agentMode.read(d);
    s.tomorrowResumeText = shortTimeText(tomorrowResumeDate(now), uiLanguageCode());
    // The name and window id are set together or not at all. The id is what a button can send back
    // to blackOutKeptFromPanel.
    if (const auto kept = keptAppName()) {
        s.keptAppName = kept->second;
        s.keptWindowID = kept->first.id;
    }
    s.updateVersion = updates().availableVersion();
    const bool needsAccess = quickPanelNeedsAccessibility();
    if (scene.sceneFailureMessage)
        s.notice = *scene.sceneFailureMessage;
    else if (needsAccess)
        s.notice = "Needs Accessibility";
    else
        s.notice = secureTypingNotice();
    // Follows the same priority as the notice above: with a scene failure and missing
    // accessibility together, the failure text is shown and the action opens settings, so text and
    // button never disagree.
    s.noticeAction = StatusPopoverAction::of(needsAccess && !scene.sceneFailureMessage ? Kind::allowAccessibility
                                                                                       : Kind::settings);
    return s;
}

void Controller::performStatusAction(const StatusPopoverAction& action) {
    const Defaults& d = m_platform.defaults;
    switch (action.kind) {
    case Kind::selectMode: changeMode(velmModeOf(action.mode)); return;
    case Kind::pause: pauseFor(action.minutes); return;
    case Kind::wake: wakeFromQuickPanel(); return;
    // Sets the state instead of toggling it, so a second resume leaves the black-out enabled,
    // unlike toggleEnabled.
    case Kind::resume:
        clearSceneFailure();
        settings::pausedUntil.write(m_platform.defaults, std::nullopt);
        settings::enabled.write(m_platform.defaults, true);
        logLine("resumed");
        statusItem().refreshStatusIcon();
        return;
    case Kind::blackOut: performBlackOutNow(); return;
    case Kind::chooseWindows: showPicker(); return;
    case Kind::customize: openCustomPicker(); return;
    case Kind::settings:
        // With no covered screen the settings open at "home"; otherwise no page is named.
        if (coveredScreens(uncoveredScreenKeys(d, m_platform.screens), d, m_platform.screens).empty())
            appWindows().openSettingsWindow(std::string("home"));
        else
            showSettings();
        return;
    case Kind::allowAccessibility: askAccessibilityPermission(); return;
    case Kind::quit: terminationRequested(); return;
    }
}

// The saved mode and the entry retry are dropped before the test for black, so the button also
// cancels a return that is still pending while nothing is shown.
void Controller::wakeFromQuickPanel() {
    if (blackout.pendingModeRestoration)
        clearSavedWorkFocus();
    cancelEntryRetry();
    if (!isBlackShown())
        return;
    ScopedActivity& scoped = blackout.scopedActivity;
    // Taking the later of the two times keeps the recorded wake from moving backwards when the
    // wall clock has been set back.
    scoped.explicitWakeAt = std::max(m_platform.clock.now(), scoped.explicitWakeAt);
    dismiss("wake now (quick panel)");
}

// Without a window number the buttons act on whatever window is kept now; with nothing kept, they
// do nothing.
void Controller::blackOutKeptFromPanel(bool always, std::optional<std::uint32_t> windowNumber) {
    const auto kept = keptAppName();
    if (!kept)
        return;
    // The card named one window; the buttons act on it only while it is still the kept one.
    if (windowNumber && kept->first.id != *windowNumber) {
        logLine("quick panel: window " + std::to_string(*windowNumber) + " is no longer the kept window; " +
                "nothing blacked out");
        return;
    }
    pillBlackOut(kept->first, always ? BlackOutScope::always : BlackOutScope::thisTime);
}

} // namespace nokto
