// What the controller does on the notices wired at launch: the displays waking or sleeping, the session
// locking and unlocking, leftover black swept away, the tool's status and news messages, the Work Focus
// toggle, the clock set by someone, and the end of a pause that is due.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "status/StatusItem.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/Timestamps.h"
#include "overlay/Overlay.h"
#include "status/HookPayload.h"

#include <algorithm>
#include <cctype>

namespace nokto {

namespace {

// Brings a scene back-off down so that a scene may be read again within a second.
void shortenBackOff(SceneSuspension& suspension, Seconds uptime) {
    if (suspension.until > uptime + 1)
        suspension.until = uptime + 1;
}

std::string trimmedLowered(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string out = text.substr(first, last - first + 1);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

void Controller::handleScreensAwake(const std::string& notificationName) {
    cancelEntryRetry();
    shortenBackOff(scene.sceneSuspension, m_platform.clock.uptime());
    blackout.displaysAsleep = false;
    const bool shown = isBlackShown();
    logLine(notificationName + ": " + (shown ? "black re-laid out" : "leftover black swept"));
    activity().refreshAudio();
    if (shown) {
        relayoutBlack(false);
        applyOwedWindowSettings();
    } else {
        app.owedWindowSettings.reset();
        sweepLeftoverBlack();
    }
}

void Controller::sweepLeftoverBlack() {
    // A test's own overlay has no panels of the program's to sweep.
    if (!overlay)
        return;
    Overlay& black = *overlay;
    if (black.isShown)
        return;
    Panels& panels = m_platform.panels;
    std::vector<PanelId> pieces;
    for (const auto& [display, bands] : black.bands)
        pieces.insert(pieces.end(), bands.begin(), bands.end());
    pieces.insert(pieces.end(), black.backings.begin(), black.backings.end());
    pieces.insert(pieces.end(), black.fx.begin(), black.fx.end());
    const auto visible = std::count_if(pieces.begin(), pieces.end(), [&](PanelId p) { return panels.isVisible(p); });
    for (PanelId piece : pieces)
        panels.orderOut(piece);
    blackOverlay().clearEffectWindows();
    if (visible > 0)
        logLine("swept " + std::to_string(visible) + " black piece(s) left on screen");
    if (black.cursorHidden) {
        m_platform.input.showCursor();
        black.cursorHidden = false;
    }
}

void Controller::screenLockedNotice() {
    cancelEntryRetry();
    geometryMotion().stop();
    blackout.screenLocked = true;
    logLine("screen locked: input is watched 4 times a second until it unlocks");
    activity().releaseStayAwake("screen locked");
}

void Controller::screenUnlockedNotice() {
    cancelEntryRetry();
    shortenBackOff(scene.sceneSuspension, m_platform.clock.uptime());
    activity().refreshAudio();
    blackout.screenLocked = false;
    // The keep-awake hold let go at the lock is taken again by the next media pass.
    scene.waitingTick.mediaPassOwed = true;
    wakeWaitingTick();
    const bool shown = isBlackShown();
    logLine(std::string("screen unlocked: ") + (shown ? "black re-laid out" : "leftover black swept"));
    if (shown) {
        relayoutBlack(false);
        applyOwedWindowSettings();
    } else {
        app.owedWindowSettings.reset();
        sweepLeftoverBlack();
    }
}

void Controller::displaysAsleepNotice() {
    cancelEntryRetry();
    geometryMotion().stop();
    blackout.displaysAsleep = true;
    logLine(std::string("displays asleep: ") +
            (isBlackShown() ? "the black rests (slow tick, no window scans)" : "nothing to do"));
    activity().releaseStayAwake("displays asleep");
}

void Controller::statusRequested(const std::optional<std::string>& text) {
    const std::string request = trimmedLowered(text.value_or(""));
    if (request == "inspect")
        buildStateSnapshot();
    else if (request == "flight")
        writeFlightDump();
    else
        logStatus();
}

void Controller::newsHookReceived(const std::optional<std::string>& text) {
    const Defaults& d = m_platform.defaults;
    if (!settings::wakeForAgents.read(d) && !settings::agentMode.read(d) &&
        !settings::wakeForMessages.read(d))
        return;
    const HookPayload hook = parseHookPayload(text, std::nullopt, "hook");
    const std::vector<RunningApp> running = m_platform.workspace.runningApps();
    std::vector<HookAppCandidate> candidates;
    for (const RunningApp& app : running)
        if (app.policy == ActivationPolicy::regular)
            candidates.push_back({app.bundleId.empty() ? std::nullopt : std::optional<std::string>(app.bundleId),
                                  app.name.empty() ? std::nullopt : std::optional<std::string>(app.name)});
    const std::optional<std::string> appID = matchRunningApp(hook.app, candidates);
    if (!appID) {
        activity().filterNewsWake("hook: " + hook.event);
        return;
    }
    // The app's own name when it runs; an identifier of an app that does not run names itself.
    std::string name = *appID;
    for (const RunningApp& app : running)
        if (app.bundleId == *appID && !app.name.empty()) {
            name = app.name;
            break;
        }
    logLine("news hook: " + name + " [" + *appID + "] (" + hook.event + ")");
    activity().newsWake(name + " finished: " + hook.event, *appID, settings::agentMode.read(d));
}

void Controller::workFocusToggle() {
    finishTutorialDemo();
    if (blackout.workFocus.on) {
        dismiss("work focus stopped");
        const Defaults& d = m_platform.defaults;
        if (!blackout.workFocus.on && !settings::spotlight.read(d) && settings::focusMode.read(d))
            startCustom(false);
    } else {
        startWorkFocus(false);
    }
}

// The black-out's and the news's times are uptime, which the clock does not move; only what is due at a date
// (a pause's end) is looked at again.
void Controller::clockChangedNotice() {
    logLine("clock set: now " + dateDescription(m_platform.clock.now()));
    // The idle time is measured against the clock: the automatic black-out may be due sooner.
    unsettleWaitingTick();
    if (endPauseIfDue()) {
        statusItem().refreshStatusIcon();
        modes().applyWorkFocusState();
    }
}

bool Controller::endPauseIfDue() {
    Defaults& d = m_platform.defaults;
    if (settings::enabled.read(d))
        return false;
    const double until = settings::pausedUntil.read(d);
    if (!(until > 0))
        return false;
    if (m_platform.clock.now() < until)
        return false;
    settings::pausedUntil.write(d, std::nullopt);
    settings::enabled.write(d, true);
    logLine("pause ended (it was until " + dateDescription(until) + ")");
    return true;
}

} // namespace nokto
