// Starting the two modes that run as a black-out of their own, Custom and Work Focus, switching Work Focus
// on and off, and changing the chosen mode: what each does, in which order, and what it refuses.
#include "app/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/Timestamps.h"
#include "blackout/HookCalls.h"

#include <cmath>

namespace nokto {

namespace {

// The saved start of a Work Focus, stored as seconds since 1970.
std::optional<WallTime> savedWorkFocusStart(const Defaults& defaults) {
    return defaults.value("workFocusStartedAt").asDouble();
}

} // namespace

// Starts Custom, with away merely permitting a stepped-away start. Without a geometry snapshot
// nothing is changed yet: a shown black reruns the call inside a scene transaction, and otherwise
// enterScene takes the request along with its flag. The refusals are tested once a snapshot exists
// and before any state is set, so a refused start leaves the running state as it was.
void Controller::startCustom(bool away) {
    if (!scene.geometrySnapshot) {
        if (isBlackShown())
            sceneTransaction(true, true, false, [&] { startCustom(away); });
        else
            enterScene(SceneEntryIntent::custom(away));
        return;
    }
    const Defaults& d = m_platform.defaults;
    if (!storedBoolOrTrue(d, "enabled") || blackout.workFocus.on || modeSwitch(d, "spotlight") ||
        !modeSwitch(d, "focusMode") || !focusExitsLive())
        return;
    if (sceneCoveredScreens().empty() || m_platform.clock.now() < blackout.holdBlackUntil)
        return;
    // Set before the lighting or black-out calls below, so that they already find Custom running.
    blackout.customRunning = true;
    // A saved Work Focus that is still marked active keeps its pending restoration.
    if (!storedBool(d, "workFocusActive"))
        blackout.pendingModeRestoration = false;
    const double idleDelay = std::max<double>(0, static_cast<double>(effectiveIdleSeconds(d)));
    // The picker counts as closed when no hook answers. With a delay of 120 s, input 300 s old
    // starts Custom away, while input 5 s old starts it present.
    blackout.customAway =
        away && !hook::ask(scene.hooks.customPickerShown, false) && secondsSinceInput() >= idleDelay;
    if (isBlackShown()) {
        hook::run(blackout.hooks.refreshCustomActions);
        hook::run(scene.hooks.applyLitScene);
    } else {
        blackOut(true);
    }
    if (hook::ask(blackout.hooks.cursorHidden, false))
        hook::run(blackout.hooks.showCursorOverBlack);
}

// Starts Work Focus, either new or restored from the saved settings. All refusals come before the
// first state change, and a call made without a geometry snapshot starts over from the top once
// inside the scene, so they are tested again there.
void Controller::startWorkFocus(bool restoring) {
    BlackoutHooks& h = blackout.hooks;
    Defaults& d = m_platform.defaults;
    if (!blackout.keyMonitor || !blackout.localKeyMonitor) {
        logLine("work focus: not started, key watch incomplete");
        hook::run(h.beep);
        hook::run(h.askAccessibilityPermission);
        return;
    }
    if (sceneCoveredScreens().empty()) {
        logLine("work focus: not started, no screen chosen");
        hook::run(h.beep);
        return;
    }
    const WallTime now = m_platform.clock.now();
    if (restoring) {
        if (!storedBoolOrTrue(d, "enabled") || !storedBool(d, "workFocusActive") || blackout.workFocus.on ||
            now < blackout.holdBlackUntil)
            return;
        // A saved end of 0 means no timer. An end that has already passed, such as 500 when now is
        // 600, clears the saved state so that it is not restored again.
        const double endsAt = storedFloatOrZero(d, "workFocusEndsAt");
        if (endsAt > 0 && endsAt <= now) {
            clearSavedWorkFocus();
            return;
        }
    }
    if (!scene.geometrySnapshot) {
        if (isBlackShown())
            sceneTransaction(false, true, false, [&] { startWorkFocus(restoring); });
        else
            enterScene(SceneEntryIntent::work(restoring));
        return;
    }
    // Custom must end first. When restoring, the saved values have to survive this dismissal
    // because they are read further down.
    if (blackout.customRunning)
        dismiss("Custom replaced by Work Focus", restoring ? SavedWorkFocus::keep : SavedWorkFocus::clear);

    // Tracking runs before the question, so the remembered window is the one active now.
    hook::run(h.trackActiveWindow);
    if (const auto last = hook::ask(h.lastActiveWindow, std::optional<std::uint32_t>{}))
        blackout.workFocus.remember(*last);

    blackout.appliedMinutes = static_cast<int>(effectiveWorkFocusMinutes(d));
    blackout.appliedShade = effectiveWorkFocusShade(d);

    std::optional<WallTime> savedEnd;
    if (restoring && storedFloatOrZero(d, "workFocusEndsAt") > 0)
        savedEnd = storedFloatOrZero(d, "workFocusEndsAt");
    // A restored session keeps its saved start. If that is missing, the start is worked back from
    // the end: an end at 10000 with 25 minutes gives 8500. If neither is known, it is now.
    WallTime start = now;
    if (restoring) {
        if (const auto savedStart = savedWorkFocusStart(d))
            start = *savedStart;
        else if (blackout.appliedMinutes >= 1 && savedEnd)
            start = *savedEnd - blackout.appliedMinutes * 60.0;
    }
    // A session restored without an end is given 0 minutes, so the current minutes setting does
    // not put a timer on it.
    const int minutes = restoring && !savedEnd ? 0 : blackout.appliedMinutes;
    blackout.workFocus.begin(minutes, start, savedEnd);

    blackout.pendingModeRestoration = false;
    // Saved after begin, which settles endsAt; these three values are what a later restoration
    // reads.
    d.set("workFocusStartedAt", Value(start));
    storeWorkFocusEndsAt(d, blackout.workFocus.endsAt);
    d.set("workFocusActive", Value(true));
    hook::run(h.publishWorkFocusOn, true);

    const std::vector<ScreenInfo> covered = sceneCoveredScreens();
    const std::vector<WindowInfo> lit =
        hook::ask(h.workFocusLitWindows, std::vector<WindowInfo>{}, sceneWindows(), covered);
    std::string owners = "[";
    for (std::size_t i = 0; i < lit.size(); ++i)
        owners += (i ? ", \"" : "\"") + lit[i].owner + "\"";
    owners += "]";
    const double level = blackout.appliedShade;
    // A shade of 0.5 is logged as "dim 50%", and 1 or more as "black".
    std::string line = "work focus: started; lit " + owners + ", " +
                       (level < 1 ? "dim " + std::to_string(static_cast<int>(level * 100)) + "%" : std::string("black"));
    line += blackout.workFocus.endsAt ? ", ends at " + dateDescription(*blackout.workFocus.endsAt) : ", until stopped";
    logLine(line);

    if (isBlackShown()) {
        hook::run(h.fadeBlackPanels, level);
        hook::run(scene.hooks.applyWorkFocusLighting);
    } else {
        // The lit windows are entered in the spot before the black goes up, so blackOut already
        // finds them there.
        for (const WindowInfo& w : lit)
            scene.spot[w.id] = SpotEntry{w, now};
        blackOut(true);
    }
}

// Stopping Work Focus falls back to Custom if that is the stored mode. The on flag is checked
// again after the dismissal because startCustom refuses while Work Focus runs.
void Controller::toggleWorkFocus() {
    finishTutorialDemo();
    if (!blackout.workFocus.on) {
        startWorkFocus(false);
        return;
    }
    dismiss("work focus stopped");
    const Defaults& d = m_platform.defaults;
    if (!blackout.workFocus.on && !modeSwitch(d, "spotlight") && modeSwitch(d, "focusMode"))
        startCustom(false);
}

// Applies a chosen mode. Any waiting entry retry is cancelled first, so an earlier request cannot
// start a mode after this choice. With the black up and no snapshot, the whole call runs again
// inside a scene transaction.
void Controller::changeMode(VelmMode mode) {
    finishTutorialDemo();
    cancelEntryRetry();
    resetSceneSuspension();
    if (!scene.geometrySnapshot && isBlackShown()) {
        sceneTransaction(false, true, false, [&] { changeMode(mode); });
        return;
    }
    Defaults& d = m_platform.defaults;
    if (mode == VelmMode::work) {
        finishTutorialDemo();
        if (!blackout.workFocus.on) {
            startWorkFocus(false);
        } else {
            dismiss("work focus stopped");
            if (!modeSwitch(d, "spotlight") && modeSwitch(d, "focusMode"))
                startCustom(false);
        }
        return;
    }
    // Choosing the mode that is already stored turns it off, which means away: follow chosen while
    // spotlight is on clears both switches. While Work Focus is on this test is skipped, so the
    // choice is taken as it stands.
    if (!blackout.workFocus.on) {
        const bool spotlight = modeSwitch(d, "spotlight");
        const bool focusMode = modeSwitch(d, "focusMode");
        const bool same = (mode == VelmMode::follow && spotlight) || (mode == VelmMode::custom && focusMode) ||
                          (mode == VelmMode::away && !spotlight && !focusMode);
        if (same)
            mode = VelmMode::away;
    }
    if (isBlackShown() || blackout.customRunning)
        dismiss("mode changed");
    hook::run(blackout.hooks.closeCustomPicker);
    clearSavedWorkFocus();
    // At most one of the two switches ends up on, and away is stored as both off.
    d.set("focusMode", Value(mode == VelmMode::custom));
    d.set("spotlight", Value(mode == VelmMode::follow));
    if (mode == VelmMode::custom) {
        // The settings are written before startCustom because it refuses unless enabled and
        // focusMode are on and spotlight is off.
        d.set("pausedUntil", Value(0));
        d.set("enabled", Value(true));
        logLine("Custom selected");
        startCustom(false);
        hook::run(blackout.hooks.openCustomPicker);
    }
    hook::run(blackout.hooks.syncSettingsStatus);
}

} // namespace nokto
