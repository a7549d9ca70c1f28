// The status menu's commands on the controller: pausing and resuming automatic black-out, Stay Awake, agent
// mode, the mode choices, opening the settings, and the pin toggle of the front window that the menu, its
// hot key and the "pin" automation command share.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"
#include "install/Updates.h"
#include "common/Timestamps.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "status/PauseSchedule.h"
#include "activity/ActivityMonitor.h"

#include <algorithm>

namespace nokto {

namespace {


} // namespace

// Turns menu choices into settings writes and controller calls, then refreshes the icon or panel
// that shows them. A pause lives in two settings: enabled is off, and pausedUntil holds the end,
// or nothing when the pause lasts until resumed. Pausing and resuming first call
// clearSceneFailure, which drops a pending entry retry, the scene suspension and the shown
// protection failure, so the new state doesn't start under an old failure.
void Controller::clearSceneFailure() {
    cancelEntryRetry();
    resetSceneSuspension();
    appWindows().clearProtectionFailure();
}

// The tag's sign picks the kind of pause: 30 ends 1800 seconds from now, a negative tag ends at
// the date tomorrowResumeDate gives, and 0 leaves no end, so the pause lasts until resumed.
void Controller::pauseFor(int minutesTag) {
    clearSceneFailure();
    const WallTime now = m_platform.clock.now();
    std::optional<WallTime> end;
    if (minutesTag >= 1)
        end = now + minutesTag * 60.0;
    else if (minutesTag < 0)
        end = tomorrowResumeDate(now);
    setPausedUntil(end);
    statusItem().refreshStatusIcon();
}

void Controller::setPausedUntil(const std::optional<WallTime>& end) {
    Defaults& d = m_platform.defaults;
    settings::pausedUntil.write(d, end);
    settings::enabled.write(d, false);
    logLine(end ? "paused until " + dateDescription(*end) : std::string("paused until resumed"));
}

// Switching off is a pause without an end. Switching on also clears the stored end, so no old
// pause time stays beside an enabled black-out.
void Controller::toggleEnabled() {
    clearSceneFailure();
    Defaults& d = m_platform.defaults;
    if (settings::enabled.read(d)) {
        setPausedUntil(std::nullopt);
    } else {
        settings::pausedUntil.write(d, std::nullopt);
        settings::enabled.write(d, true);
        logLine("resumed");
    }
    statusItem().refreshStatusIcon();
}

void Controller::blackOutNow() { performBlackOutNow(); }

void Controller::toggleStayAwake() {
    Defaults& d = m_platform.defaults;
    const bool on = !settings::stayAwake.read(d);
    // The applied copy first, so the settings change that follows finds nothing to do.
    app.appliedStayAwake = on;
    settings::stayAwake.write(d, on);
    {
        // lastNews is a point on the uptime clock, so it is turned into an age before the
        // comparison. The smaller age wins: keys 40 seconds ago and news 12 seconds ago pass 12.
        const Seconds lastNews = activity().lastNews();
        activity().applyStayAwake(std::min(keyboardActivity().seconds, m_platform.clock.uptime() - lastNews));
    }
    statusItem().refreshQuickPanel();
}

void Controller::toggleAgentMode() {
    Defaults& d = m_platform.defaults;
    const bool on = !settings::agentMode.read(d);
    settings::agentMode.write(d, on);
    logLine(on ? "agent mode: on" : "agent mode: off");
    // Switching on acts at once only over a shown black; switching off hides the review pill
    // whether or not the screens are black.
    if (on && isBlackShown())
        keepLastUsed();
    else if (!on)
        activity().hideAgentReviewPill();
    statusItem().refreshQuickPanel();
}

void Controller::chooseAway() { changeMode(VelmMode::away); }
void Controller::toggleFocus() { changeMode(VelmMode::custom); }
void Controller::toggleSpotlight() { changeMode(VelmMode::follow); }

void Controller::showSettings() {
    appWindows().openSettingsWindow(std::nullopt);
}

void Controller::showOnboarding() {
    appWindows().startTour(0);
    appWindows().openSettingsWindow(std::nullopt);
}

void Controller::checkForUpdatesFromMenu() {
    appWindows().openSettingsWindow(std::string("more"));
    std::weak_ptr<bool> alive = lifetime();
    m_platform.runLoop.post([this, alive] {
        auto a = alive.lock();
        if (a && *a)
            updates().requestUpdateCheck(true);
    });
}

void Controller::installUpdateFromMenu() {
    std::weak_ptr<bool> alive = lifetime();
    m_platform.runLoop.post([this, alive] {
        auto a = alive.lock();
        if (a && *a)
            updates().installAvailableUpdate();
    });
}

// Works in whichever window scene is at hand: a geometry snapshot already held is used directly,
// otherwise withWindowScene provides one for the toggle.
void Controller::toggleFrontWindowPin() {
    std::weak_ptr<bool> alive = lifetime();
    auto pinLater = [this, alive] {
        m_platform.runLoop.post([this, alive] {
            auto a = alive.lock();
            if (a && *a)
                reportNoWindowToPin();
        });
    };
    auto toggleInScene = [this]() -> bool {
        if (!status.lastFrontApp)
            return false;
        // The first window in scene order that belongs to the last front app is toggled and the
        // search ends, so an app with several windows gets one pin changed per command.
        for (const WindowInfo& window : sceneWindows()) {
            if (window.pid != *status.lastFrontApp)
                continue;
            keep.pins->toggle(window.id);
            const bool pinned = keep.pins->ids().count(window.id) > 0;
            logLine(std::string(pinned ? "pinned " : "unpinned ") + window.owner + " window " +
                    std::to_string(window.id));
            statusItem().refreshStatusIcon();
            return true;
        }
        return false;
    };
    // Inside a scene that is already open, the report of finding no window is posted for a later
    // turn of the run loop rather than made here.
    if (scene.geometrySnapshot) {
        if (!toggleInScene())
            pinLater();
        return;
    }
    bool found = false;
    // A scene that did not run leaves found false without having looked at a window, so only a
    // completed search may report that there was none.
    const bool ran = withWindowScene([&] { found = toggleInScene(); });
    if (ran && !found)
        reportNoWindowToPin();
}

} // namespace nokto
