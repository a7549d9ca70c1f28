// The status menu on the controller: the state it shows and the commands behind its items, read afresh on
// each opening, and the one-line status text that heads it (and the quick panel).
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/Localization.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "install/Updates.h"
#include "lighting/PinStore.h"
#include "overlay/BlackOverlay.h"
#include "scene/Windows.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"
#include "status/StatusMenu.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Rounds up, so 61 seconds left reads as 2 minutes and the last running minute never shows as 0.
// An end already past gives 0 instead of a negative number, and the upper clamp keeps the cast
// within the range of int. No end time gives nullopt, which is not the same as 0.
std::optional<int> minutesLeft(const WorkFocus& workFocus, WallTime now) {
    if (!workFocus.endsAt)
        return std::nullopt;
    const double minutes = std::ceil((*workFocus.endsAt - now) / 60.0);
    return static_cast<int>(std::clamp(minutes, 0.0, 999999.0));
}

// The order of the tests is the precedence: Work Focus hides the two settings, and spotlight wins
// over focusMode when both are on. Away is the fallback when none of them is on.
VelmMode activeMode(bool workFocusOn, const Defaults& d) {
    if (workFocusOn)
        return VelmMode::work;
    if (settings::spotlight.read(d))
        return VelmMode::follow;
    if (settings::focusMode.read(d))
        return VelmMode::custom;
    return VelmMode::away;
}

} // namespace

// Fixes the scope, which gives the method the one-argument signature that windowCommand() in
// statusMenuActions() can bind. The command for the permanent scope below does the same.
void Controller::blackOutKeptOnceFromMenu(std::optional<std::uint32_t> windowNumber) {
    blackOutKeptFromMenu(windowNumber, BlackOutScope::thisTime);
}

void Controller::blackOutKeptAlwaysFromMenu(std::optional<std::uint32_t> windowNumber) {
    blackOutKeptFromMenu(windowNumber, BlackOutScope::always);
}

// Starts from an empty Menu and a fresh snapshot at each call, so no item or state is carried over
// from an earlier opening.
Menu Controller::menuNeedsUpdate() {
    Menu menu;
    fillStatusMenu(menu, statusMenuState(), statusMenuActions(), uiLanguageCode());
    return menu;
}

// Copies everything the menu shows into plain values. The raw focusMode and spotlight switches
// travel beside activeMode, so they can be true while activeMode says work.
StatusMenuState Controller::statusMenuState() {
    const Defaults& d = m_platform.defaults;
    const WorkFocus& workFocus = blackout.workFocus;
    StatusMenuState s;
    s.statusText = statusText();
    s.trusted = m_platform.accessibility.isEnabled();
    s.workFocusOn = workFocus.on;
    s.workFocusMinutesLeft = minutesLeft(workFocus, m_platform.clock.now());
    s.activeMode = activeMode(workFocus.on, d);
    s.focusMode = settings::focusMode.read(d);
    s.spotlight = settings::spotlight.read(d);
    s.videoOnly = effectiveVideoOnly(d);
    s.enabled = settings::enabled.read(d);
    s.stayAwake = settings::stayAwake.read(d);
    s.agentMode = settings::agentMode.read(d);
    s.wakeForMessages = settings::wakeForMessages.read(d);
    s.wakeForAgents = settings::wakeForAgents.read(d);
    s.newsRevealsApp = settings::newsRevealsApp.read(d);
    // Name and window number come from one keptAppName() result, so both describe the same window.
    // Without a kept app both keep their initial values.
    if (auto kept = keptAppName()) {
        s.autoKeptAppName = kept->second;
        s.autoKeptWindowID = kept->first.id;
    }
    s.workFocusShortcut = statusItem().workFocusShortcutText();
    s.pinShortcut = statusItem().pinShortcutText();
    s.frontWindowPinned = frontWindowPinned();
    // The pin store may be absent, which counts as having no pins.
    s.hasPins = keep.pins && !keep.pins->ids().empty();
    s.updateVersion = updates().availableVersion();
    return s;
}

// The commands hold a plain pointer to this controller and check nothing before using it, so none
// may run after the controller is destroyed.
StatusMenuActions Controller::statusMenuActions() {
    // Each command calls this controller, as the menu it fills is rebuilt at every opening.
    const auto command = [this](void (Controller::*member)()) { return [this, member] { (this->*member)(); }; };
    // Passes on the window number received when the command runs, so a method bound here can act
    // on a given window. An empty number is passed on unchanged.
    const auto windowCommand = [this](void (Controller::*member)(std::optional<std::uint32_t>)) {
        return [this, member](std::optional<std::uint32_t> window) { (this->*member)(window); };
    };
    StatusMenuActions a;
    a.allowFromMenu = command(&Controller::askAccessibilityPermission);
    // Written out by hand because it takes a number of minutes, which neither helper accepts.
    a.pauseFor = [this](int minutes) { pauseFor(minutes); };
    a.toggleEnabled = command(&Controller::toggleEnabled);
    a.blackOutNow = command(&Controller::blackOutNow);
    a.toggleStayAwake = command(&Controller::toggleStayAwake);
    a.toggleAgentMode = command(&Controller::toggleAgentMode);
    a.blackOutKeptOnce = windowCommand(&Controller::blackOutKeptOnceFromMenu);
    a.blackOutKeptAlways = windowCommand(&Controller::blackOutKeptAlwaysFromMenu);
    a.toggleWorkFocus = command(&Controller::toggleWorkFocus);
    a.chooseAway = command(&Controller::chooseAway);
    a.toggleFocus = command(&Controller::toggleFocus);
    a.toggleSpotlight = command(&Controller::toggleSpotlight);
    a.togglePin = command(&Controller::toggleFrontWindowPin);
    a.showCustomPicker = command(&Controller::showCustomPicker);
    a.showPicker = command(&Controller::showPicker);
    a.unpinAll = command(&Controller::unpinAll);
    a.showOnboarding = command(&Controller::showOnboarding);
    a.installUpdate = command(&Controller::installUpdateFromMenu);
    a.showSettings = command(&Controller::showSettings);
    a.checkForUpdates = command(&Controller::checkForUpdatesFromMenu);
    a.quit = command(&Controller::terminationRequested);
    return a;
}

// The first matching case wins, so the order ranks the messages: a scene failure, the running
// modes, a pause, a missing video, dictation, pins, then media. With two pins and music playing
// the line reads "2 pinned windows", not the name of the player.
std::string Controller::statusText() {
    const Defaults& d = m_platform.defaults;
    if (scene.sceneFailureMessage)
        return *scene.sceneFailureMessage;
    if (blackout.customRunning)
        return blackout.customAway ? "Custom · stepped away" : "Custom · Keep and Vanish choices active";
    if (blackout.workFocus.on)
        return blackout.workFocus.away ? "Work Focus – stepped away, all black" : "Work Focus – only your windows are lit";
    // Tested after the custom and Work Focus cases, so while either of those runs its text is
    // shown even if the enabled setting is off.
    if (!settings::enabled.read(d)) {
        // A stored time of 0 or less stands for a pause without an end and is passed on as
        // nullopt.
        const double until = settings::pausedUntil.read(d);
        return "Paused " + pausedUntilText(until > 0 ? std::optional<WallTime>(until) : std::nullopt,
                                           m_platform.clock.now(), uiLanguageCode());
    }
    // lightFoundKeptVideo() sets both flags: videoNotFound for a page or for no result at all,
    // videoPageLit for a page only. They are stored state, hence the extra test that the black is
    // showing.
    if (isBlackShown() && keep.videoNotFound)
        return lighting.videoPageLit ? "Video not found: its page stays lit" : "Video not found: its whole window stays lit";
    const bool modeLightsOwnWindow = settings::focusMode.read(d) || settings::spotlight.read(d);
    const ActivityState& activityNow = activity().state();
    // A microphone that is merely held open does not count as dictation, so the cases below can
    // still be reached.
    if (!activityNow.micNow.empty() && !activityNow.micHeldOpen)
        return std::string("Dictating – ") +
               (modeLightsOwnWindow ? "your window stays lit while you talk" : "your active window stays lit too");
    if (const std::size_t pins = keep.pins ? keep.pins->ids().size() : 0; pins > 0)
        return std::to_string(pins) + " pinned window" + (pins == 1 ? "" : "s");
    // The first media app in the order the desktop lists running apps, so the line does not change between
    // two openings while the same apps play.
    for (const RunningApp& app : m_platform.workspace.runningApps()) {
        if (!lighting.mediaNow.appPIDs.count(app.pid))
            continue;
        const std::string name = app.name.empty() ? "?" : app.name;
        return "Media playing: " + name + (activityNow.awake.held ? " – screen stays on" : "");
    }
    // Keeping the last-used window lit is announced only when that setting is on and neither
    // focusMode nor spotlight is, as those light a window of their own.
    if (modeLightsOwnWindow || !settings::keepLastUsed.read(d))
        return "No media playing";
    return "No media playing – keeps last-used window lit";
}

// Only the first listed window of the app decides, which relies on the list running from front to
// back. If that window is not pinned but a second one of the same app is, the answer is false.
bool Controller::frontWindowPinned() {
    // Uses the remembered app rather than the current front app, because lastFrontApp leaves out
    // this program itself.
    if (!status.lastFrontApp || !keep.pins)
        return false;
    const Value list = m_platform.windowList.onScreenWindows();
    const Value::Array* records = list.asArray();
    if (!records)
        return false;
    const Windows::Context context = windowsContext();
    for (const Value& record : *records) {
        std::optional<WindowInfo> window = Windows::windowInfo(context, record, std::nullopt, 0, 0);
        // Records that cannot be turned into a window are skipped and do not end the search.
        if (window && window->pid == *status.lastFrontApp)
            return keep.pins->ids().count(window->id) > 0;
    }
    return false;
}

} // namespace nokto
