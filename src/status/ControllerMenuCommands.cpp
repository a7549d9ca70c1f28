// The status menu's commands on the controller: pausing and resuming automatic black-out, Stay Awake, agent
// mode, the mode choices, opening the settings, and the pin toggle of the front window that the menu, its
// hot key and the "pin" automation command share.
#include "app/Controller.h"

#include "common/Timestamps.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "status/PauseSchedule.h"

#include <algorithm>

namespace nokto {

namespace {

// Calling an empty std::function throws, so a hook that nobody has set is skipped.
void run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

} // namespace

// Pausing and resuming both begin here, so a pending entry retry or a scene suspension does not
// carry over into the new state.
void Controller::clearSceneFailure() {
    cancelEntryRetry();
    resetSceneSuspension();
    run(app.hooks.clearProtectionFailure);
}

// A positive tag is a number of minutes, a negative one means until tomorrow's resume time, and 0
// leaves the end open. A tag of 30 ends the pause 1800 seconds from now.
void Controller::pauseFor(int minutesTag) {
    clearSceneFailure();
    const WallTime now = m_platform.clock.now();
    std::optional<WallTime> end;
    if (minutesTag >= 1)
        end = now + minutesTag * 60.0;
    else if (minutesTag < 0)
        end = tomorrowResumeDate(now);
    setPausedUntil(end);
    run(app.hooks.refreshStatusIcon);
}

// An integer 0 in place of a time marks a pause without end. The end is written before `enabled`
// goes false, so whoever reacts to that change already finds the matching end.
void Controller::setPausedUntil(const std::optional<WallTime>& end) {
    Defaults& d = m_platform.defaults;
    if (end)
        d.set("pausedUntil", Value(*end));
    else
        d.set("pausedUntil", Value(std::int64_t{0}));
    d.set("enabled", Value(false));
    logLine(end ? "paused until " + dateDescription(*end) : std::string("paused until resumed"));
}

void Controller::toggleEnabled() {
    clearSceneFailure();
    Defaults& d = m_platform.defaults;
    // Switching off from here is a pause without end. Switching on clears the stored end first, so
    // no old end time remains beside an enabled state.
    if (storedBoolOrTrue(d, "enabled")) {
        setPausedUntil(std::nullopt);
    } else {
        d.set("pausedUntil", Value(std::int64_t{0}));
        d.set("enabled", Value(true));
        logLine("resumed");
    }
    run(app.hooks.refreshStatusIcon);
}

void Controller::blackOutNow() { performBlackOutNow(); }

void Controller::toggleStayAwake() {
    Defaults& d = m_platform.defaults;
    const bool on = !storedBoolOrTrue(d, "stayAwake");
    // The applied copy first, so the settings change that follows finds nothing to do.
    app.appliedStayAwake = on;
    d.set("stayAwake", Value(on));
    if (app.hooks.applyStayAwake) {
        // The hook gets the smaller of the keyboard activity's seconds and the seconds since the
        // last news: 300 and 40 give 40. Without a news source the distant past makes the second
        // figure huge, so the keyboard's decides.
        const WallTime lastNews = scene.hooks.lastNews ? scene.hooks.lastNews() : distantPast;
        app.hooks.applyStayAwake(std::min(keyboardActivity().seconds, m_platform.clock.now() - lastNews));
    }
    run(app.hooks.refreshQuickPanel);
}

void Controller::toggleAgentMode() {
    Defaults& d = m_platform.defaults;
    const bool on = !storedBool(d, "agentMode");
    d.set("agentMode", Value(on));
    logLine(on ? "agent mode: on" : "agent mode: off");
    // Turning the mode on matters at once only while the black is shown; turning it off hides the
    // review pill whether or not it is.
    if (on && isBlackShown())
        run(app.hooks.keepLastUsed);
    else if (!on)
        run(app.hooks.hideAgentReviewPill);
    run(app.hooks.refreshQuickPanel);
}

void Controller::chooseAway() { changeMode(VelmMode::away); }
void Controller::toggleFocus() { changeMode(VelmMode::custom); }
void Controller::toggleSpotlight() { changeMode(VelmMode::follow); }

void Controller::showSettings() {
    if (app.hooks.openSettingsWindow)
        app.hooks.openSettingsWindow(std::nullopt);
}

void Controller::showOnboarding() {
    // The tour is started before the window is opened, so it is already under way when the window
    // comes up.
    if (app.hooks.startTour)
        app.hooks.startTour(0);
    if (app.hooks.openSettingsWindow)
        app.hooks.openSettingsWindow(std::nullopt);
}

void Controller::checkForUpdatesFromMenu() {
    if (app.hooks.openSettingsWindow)
        app.hooks.openSettingsWindow(std::string("more"));
    // The check is posted so that it runs after the call that opens the window has returned. By
    // then the controller may be gone, and the weak pointer is tested before `this` is touched.
    std::weak_ptr<bool> alive = lifetime();
    m_platform.runLoop.post([this, alive] {
        auto a = alive.lock();
        if (a && *a && app.hooks.requestUpdateCheck)
            app.hooks.requestUpdateCheck(true);
    });
}

// Looks for a window of the last front app in the scene and toggles its pin; when there is none,
// the pinFrontWindow hook takes over.
void Controller::toggleFrontWindowPin() {
    std::weak_ptr<bool> alive = lifetime();
    auto pinLater = [this, alive] {
        m_platform.runLoop.post([this, alive] {
            auto a = alive.lock();
            if (a && *a)
                run(app.hooks.pinFrontWindow);
        });
    };
    auto toggleInScene = [this]() -> bool {
        if (!status.lastFrontApp)
            return false;
        // The first window in scene order that belongs to the app is the one toggled, and the
        // search stops there.
        for (const WindowInfo& window : sceneWindows()) {
            if (window.pid != *status.lastFrontApp)
                continue;
            const bool pinned = app.hooks.togglePin ? app.hooks.togglePin(window) : false;
            logLine(std::string(pinned ? "pinned " : "unpinned ") + window.owner + " window " +
                    std::to_string(window.id));
            run(app.hooks.refreshStatusIcon);
            return true;
        }
        return false;
    };
    // A snapshot already exists, so the scene is read directly instead of through withWindowScene.
    // The fallback is posted, to run once the current work has unwound.
    if (scene.geometrySnapshot) {
        if (!toggleInScene())
            pinLater();
        return;
    }
    bool found = false;
    // `found` is captured by reference, so this relies on the callback running before
    // withWindowScene returns. The fallback needs a scene that ran and held no match.
    const bool ran = withWindowScene([&] { found = toggleInScene(); });
    if (ran && !found)
        run(app.hooks.pinFrontWindow);
}

} // namespace nokto
