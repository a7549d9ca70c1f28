// Starting the two modes that run as a black-out of their own, Custom and Work Focus, switching Work Focus
// on and off, and changing the chosen mode: what each does, in which order, and what it refuses.
#include "hub/Controller.h"

#include "modes/Modes.h"
#include "settings/AppWindows.h"
#include "accessibility/AccessibilityActions.h"
#include "overlay/BlackOverlay.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "modes/Modes.h"
#include "settings/AppWindows.h"
#include "common/Timestamps.h"

#include <cmath>

namespace nokto {

namespace {

// The saved start of a Work Focus, stored as seconds since 1970.
std::optional<WallTime> savedWorkFocusStart(const Defaults& defaults) {
    // An empty result makes startWorkFocus work the start out from the saved end, or use the
    // current time.
    return settings::workFocusStartedAt.stored(defaults);
}

} // namespace

// Needs a geometry snapshot: without one it calls itself again inside a scene transaction, or
// hands over to enterScene, so the refusals below are judged only once the snapshot exists. They
// are silent, unlike the beep and log line of startWorkFocus.
void Controller::startCustom(bool away) {
    if (!scene.geometrySnapshot) {
        if (isBlackShown())
            sceneTransaction(true, true, false, [&] { startCustom(away); });
        else
            enterScene(SceneEntryIntent::custom(away));
        return;
    }
    const Defaults& d = m_platform.defaults;
    if (!settings::enabled.read(d) || blackout.workFocus.on || settings::spotlight.read(d) ||
        !settings::focusMode.read(d) || !focusExitsLive())
        return;
    // countEscape sets this hold to 60 s ahead on an emergency exit, so Custom cannot bring the
    // black straight back.
    if (sceneCoveredScreens().empty() || m_platform.clock.uptime() < blackout.holdBlackUntil)
        return;
    blackout.customRunning = true;
    // While a Work Focus is still saved as active the pending restoration stays set, and with it a
    // third Escape outside the black can still reach the full exit in countEscape.
    if (!settings::workFocusActive.read(d))
        blackout.pendingModeRestoration = false;
    // The caller's away is only a request: with 300 idle seconds set and the last input 200 s ago,
    // customAway stays false. A negative setting counts as 0.
    const double idleDelay = std::max<double>(0, static_cast<double>(settings::idleSeconds.read(d)));
    blackout.customAway =
        away && !appWindows().customPickerShown() && secondsSinceInput() >= idleDelay;
    if (isBlackShown()) {
        modes().refreshCustomActions();
        applyLitScene();
    } else {
        blackOut(true);
    }
    if (blackOverlay().cursorHidden())
        blackOverlay().showCursor();
}

// Starts a fresh run, or with restoring resumes the saved one. Both need the two key monitors,
// which feed countEscape and the lighting of typed windows; the keyboard tap is not required.
void Controller::startWorkFocus(bool restoring) {
    Defaults& d = m_platform.defaults;
    if (!blackout.keyMonitor || !blackout.localKeyMonitor) {
        logLine("work focus: not started, key watch incomplete");
        appWindows().beep();
        accessibility().askPermission();
        return;
    }
    if (sceneCoveredScreens().empty()) {
        logLine("work focus: not started, no screen chosen");
        appWindows().beep();
        return;
    }
    const WallTime now = m_platform.clock.now();
    // Only a restoration is bound by the enabled setting and the emergency hold; a fresh start
    // passes both.
    if (restoring) {
        if (!settings::enabled.read(d) || !settings::workFocusActive.read(d) || blackout.workFocus.on ||
            m_platform.clock.uptime() < blackout.holdBlackUntil)
            return;
        const double endsAt = settings::workFocusEndsAt.read(d);
        // An end of 0 or less means the run has none; one already past clears the saved run
        // instead of resuming it.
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
    // A restoration still reads the saved start and end below, so they must outlive this
    // dismissal.
    if (blackout.customRunning)
        dismiss("Custom replaced by Work Focus", restoring ? SavedWorkFocus::keep : SavedWorkFocus::clear);

    modes().trackActiveWindow();
    if (const auto last = modes().lastActiveWindow())
        blackout.workFocus.remember(*last);

    blackout.appliedMinutes = static_cast<int>(settings::workFocusMinutes.read(d));
    blackout.appliedShade = settings::workFocusShade.read(d);

    std::optional<WallTime> savedEnd;
    if (restoring && settings::workFocusEndsAt.read(d) > 0)
        savedEnd = settings::workFocusEndsAt.read(d);
    // With no saved start, a saved end of 10000 and 25 minutes give 10000 - 1500 = 8500, so time
    // already spent stays counted.
    WallTime start = now;
    if (restoring) {
        if (const auto savedStart = savedWorkFocusStart(d))
            start = *savedStart;
        else if (blackout.appliedMinutes >= 1 && savedEnd)
            start = *savedEnd - blackout.appliedMinutes * 60.0;
    }
    // A restored run without a saved end passes 0, so the minutes setting does not stand in for
    // the missing end.
    const int minutes = restoring && !savedEnd ? 0 : blackout.appliedMinutes;
    blackout.workFocus.begin(minutes, start, savedEnd);

    blackout.pendingModeRestoration = false;
    // Written after begin, because the end is read back from the run itself; these values are what
    // a later restoration resumes from.
    settings::workFocusStartedAt.write(d, start);
    settings::workFocusEndsAt.write(d, blackout.workFocus.endsAt);
    settings::workFocusActive.write(d, true);
    appWindows().publishWorkFocusOn(true);

    const std::vector<ScreenInfo> covered = sceneCoveredScreens();
    const std::vector<WindowInfo> lit =
        modes().workFocusLitWindows(sceneWindows(), covered);
    std::string owners = "[";
    for (std::size_t i = 0; i < lit.size(); ++i)
        owners += (i ? ", \"" : "\"") + lit[i].owner + "\"";
    owners += "]";
    const double level = blackout.appliedShade;
    // The percentage is cut, not rounded: 0.555 logs as 55%. A shade of 1 or more logs as black.
    std::string line = "work focus: started; lit " + owners + ", " +
                       (level < 1 ? "dim " + std::to_string(static_cast<int>(level * 100)) + "%" : std::string("black"));
    line += blackout.workFocus.endsAt ? ", ends at " + dateDescription(*blackout.workFocus.endsAt) : ", until stopped";
    logLine(line);

    if (isBlackShown()) {
        modes().fadeBlackPanels(level);
        modes().applyWorkFocusLighting();
    } else {
        // The lit windows are entered before blackOut, so the scene already holds them when the
        // black starts.
        for (const WindowInfo& w : lit)
            scene.spot[w.id] = SpotEntry{w, now};
        blackOut(true);
    }
}

void Controller::toggleWorkFocus() {
    finishTutorialDemo();
    if (!blackout.workFocus.on) {
        startWorkFocus(false);
        return;
    }
    dismiss("work focus stopped");
    const Defaults& d = m_platform.defaults;
    // Tested again after the dismissal: Custom follows only if Work Focus has really ended and is
    // the chosen mode.
    if (!blackout.workFocus.on && !settings::spotlight.read(d) && settings::focusMode.read(d))
        startCustom(false);
}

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
            if (!settings::spotlight.read(d) && settings::focusMode.read(d))
                startCustom(false);
        }
        return;
    }
    // Choosing the mode already in use switches it off: Custom picked while focusMode is set
    // becomes away. This is skipped while Work Focus runs.
    if (!blackout.workFocus.on) {
        const bool spotlight = settings::spotlight.read(d);
        const bool focusMode = settings::focusMode.read(d);
        const bool same = (mode == VelmMode::follow && spotlight) || (mode == VelmMode::custom && focusMode) ||
                          (mode == VelmMode::away && !spotlight && !focusMode);
        if (same)
            mode = VelmMode::away;
    }
    // Comes before the writes below, so the old black is dismissed under the old mode's settings.
    if (isBlackShown() || blackout.customRunning)
        dismiss("mode changed");
    appWindows().closeCustomPicker();
    clearSavedWorkFocus();
    // Two flags hold three modes: away leaves both false, and this pair of writes never sets both.
    settings::focusMode.write(d, mode == VelmMode::custom);
    settings::spotlight.write(d, mode == VelmMode::follow);
    if (mode == VelmMode::custom) {
        settings::pausedUntil.write(d, std::nullopt);
        // startCustom refuses while enabled is false, so this must be written first.
        settings::enabled.write(d, true);
        logLine("Custom selected");
        startCustom(false);
        startCustomAndPresentPicker();
    }
    appWindows().syncSettingsStatus();
}

} // namespace nokto
