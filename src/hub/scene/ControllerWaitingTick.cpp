// The main tick asleep while nothing is black. Most of the slow tick's quarter-second steps find nothing to
// do: the idle test can only pass once the idle delay runs out, the agent check has work only while an agent's
// chat is waited for, the microphone step only while a microphone is in use or a new audio reading came, the
// mode settings and the whole seconds' housekeeping change only with a setting, a mode, the trust or the
// desktop's accessibility switch, the active window only with the window list or the app in front, and the
// media pass of every other whole second only while something plays, records or keeps the display on, or a
// new audio reading, a changed display lock or the session unlocked came; closed pins are looked for every
// ten seconds only while anything is pinned. After a step, the tick's timer is set for the next step with
// work due (at the latest a minute on) or for the step before the idle delay runs out; the idle time is read
// again then, so input in between only puts the black-out off, as it would have. What can bring work sooner
// (a setting, a screen, the clock, the trust, an agent's hook, an audio reading, a window or an app in front,
// a mode to restore) brings back the next step. On waking, the step count moves over the steps slept
// through, so every cadence counted in steps keeps its phase.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/SettingsTable.h"
#include "modes/Modes.h"
#include "lighting/KeptWindowPill.h"
#include "lighting/PinStore.h"
#include "overlay/BlackOverlay.h"
#include "scene/TickSteps.h"
#include "settings/AppWindows.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// With nothing due at all, the tick looks again after a minute (in steps of a quarter second).
constexpr int longestWaitingSleep = 240;

} // namespace

void Controller::observeMediaSourcesForTheTick() {
    std::weak_ptr<bool> alive = lifetime();
    auto changed = [alive, this] {
        if (auto a = alive.lock(); a && *a) {
            wakeSleepingTick();
            wakeWaitingTick();
        }
    };
    // A new audio reading makes the microphone's next half second due, asleep over the black too; it and a
    // changed display lock make the next media pass due over a black that slept through them.
    activity().observeAudioReadings(changed);
    activity().observeDisplayLocks(changed);
}

void Controller::observeTrustForTheTick() {
    std::weak_ptr<bool> alive = lifetime();
    auto changed = [alive, this] {
        if (auto a = alive.lock(); a && *a)
            unsettleWaitingTick();
    };
    const bool trust = m_platform.input.observeTrust(changed);
    const bool accessibility = m_platform.accessibility.observeEnabled(changed);
    scene.waitingTick.trustTold = trust && accessibility;
}

bool Controller::activeWindowTrackDue() {
    const std::optional<ActiveWindowTrack>& tracked = scene.waitingTick.tracked;
    const std::optional<std::uint64_t> changes = m_platform.windowList.changeCount();
    return !tracked || !changes || tracked->windowChanges != changes || tracked->frontApp != status.lastFrontApp;
}

bool Controller::wholeSecondSettles() const {
    // The housekeeping would find the same again while the desktop tells of trust and accessibility changes,
    // no pause is set to run out and no CPU samples are wanted.
    const Defaults& d = m_platform.defaults;
    if (!scene.waitingTick.trustTold)
        return false;
    if (!settings::enabled.read(d) && settings::pausedUntil.read(d) > 0)
        return false;
    return !stayAwakeHasTimeLimit();
}

bool Controller::stayAwakeHasTimeLimit() const {
    const Defaults& d = m_platform.defaults;
    return settings::stayAwake.read(d) && settings::mediaAwakeMinutes.read(d) >= 1;
}

void Controller::sleepWaitingTick() {
    WaitingTick& waiting = scene.waitingTick;
    if (scene.fastTick || blackOverlay().isShown()) {
        waiting.modeSettingsSettled = false;
        waiting.wholeSecondSettled = false;
        return;
    }
    // The step that just ran began on a whole second: it applied the mode settings. One that ended on a whole
    // second did the housekeeping.
    if (onStepMultiple(scene.tick - slowStepCount, 20))
        waiting.modeSettingsSettled = !blackout.customRunning && !blackout.workFocus.on;
    if (onStepMultiple(scene.tick, 20))
        waiting.wholeSecondSettled = wholeSecondSettles();
    if (waiting.sleep.asleep || !waitingTickMaySleep())
        return;
    const int steps = waitingStepsToNextDueStep();
    if (steps < 2)
        return;
    waiting.sleep = {true, scene.tick, m_platform.clock.uptime(), 0};
    armTickSleep(scene.waitingTick.sleep, steps, slowStepSeconds, &Controller::resumeWaitingTick);
}

bool Controller::waitingTickMaySleep() {
    // Work for every step: a mode to restore, a pill still to hide, an agent's chat to watch. The settings
    // window and our alerts hold the black-out off until they close, which no notice here tells of.
    if (blackout.pendingModeRestoration || (keep.pill && keep.pill->isVisible()))
        return false;
    if (activity().agentCheckDue())
        return false;
    return !appWindows().settingsVisible() && !appWindows().modalWindowShown();
}

int Controller::waitingStepsToNextDueStep() {
    const bool mediaPass = scene.waitingTick.mediaPassOwed || !mediaPassSettles();
    // Closed pins are looked for again every ten seconds while anything is pinned.
    const bool pinCheck = keep.pins && !keep.pins->ids().empty();
    const bool microphone = activity().microphoneStepDue();
    const bool modeSettings = !scene.waitingTick.modeSettingsSettled;
    const bool wholeSeconds = !scene.waitingTick.wholeSecondSettled || modes().activeWindowTrackDue();
    int steps = 1;
    for (; steps < longestWaitingSleep; ++steps) {
        const long tick = scene.tick + steps * slowStepCount;
        if ((mediaPass && onStepMultiple(tick, 40)) || (pinCheck && onStepMultiple(tick, 200)) ||
            (wholeSeconds && onStepMultiple(tick, 20)) ||
            (microphone && onStepMultiple(tick, 10)) || (modeSettings && onStepMultiple(tick - slowStepCount, 20)))
            break;
    }
    // The step before the idle delay runs out, so the step that meets it runs as it would have.
    if (settings::enabled.read(m_platform.defaults)) {
        const double remaining = automaticBlackOutGate().remaining;
        steps = std::min(steps, std::max(1, static_cast<int>(std::floor(remaining / slowStepSeconds))));
    }
    return steps;
}

void Controller::unsettleWaitingTick() {
    scene.waitingTick.modeSettingsSettled = false;
    scene.waitingTick.wholeSecondSettled = false;
    // Over a still black as well, the step after the next whole second applies the mode settings again.
    scene.stillModeSettingsSettled = false;
    wakeSleepingTick();
    wakeWaitingTick();
}

void Controller::wakeWaitingTick() {
    bringTickSleepForward(scene.waitingTick.sleep, slowStepSeconds, &Controller::resumeWaitingTick);
}

void Controller::resumeWaitingTick() {
    TickSleep& sleep = scene.waitingTick.sleep;
    sleep.asleep = false;
    // The steps slept through only counted.
    scene.tick = sleep.fromTick + (sleep.wakeStep - 1) * slowStepCount;
    scheduleTick(false);
    periodicTick();
}

} // namespace nokto
