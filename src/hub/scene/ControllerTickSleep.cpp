// The main tick asleep. Over a still black most steps would only find again what the last full one found, and
// each costs the process a wake-up: after such a step the tick's timer is set for the next step that has work
// due (the half seconds, the quarter seconds between them while they have a reading of their own to take, and
// the step after each whole second) or that meets the lit-window time limit, and
// what the still steps watch for (the window list, input, a setting or a screen) brings the next step back at
// the tick's own pace. On waking, the step count moves over the steps slept through, so every cadence counted
// in steps keeps its phase.
#include "hub/Controller.h"

#include "overlay/BlackOverlay.h"
#include "scene/TickSteps.h"

#include <cmath>

namespace nokto {

namespace {

// The steps that do more than a still step: the half seconds (every slower cadence lands on one), the step
// after each whole second, which applies the mode settings, and the quarter seconds between the half seconds
// when they have a reading of their own due. Without one, such a step's full pass over an unchanged scene
// would only find again what the last one found.
bool stepHasWorkDue(long tick, bool quarterReadingsDue) {
    return tick % 10 == 0 || tick % 20 == 1 || (quarterReadingsDue && tick % 5 == 0);
}

} // namespace

void Controller::observeWindowListForTheTick() {
    std::weak_ptr<bool> alive = lifetime();
    m_platform.windowList.observeChanges([alive, this] {
        if (auto a = alive.lock(); a && *a) {
            wakeSleepingTick();
            wakeWaitingTick();
        }
    });
}

void Controller::sleepTickWhileStill() {
    const WallTime now = m_platform.clock.now();
    if (scene.tickSleep.asleep || !tickMaySleep(now))
        return;
    const int steps = stepsToNextDueStep(now);
    if (steps < 2)
        return;
    scene.tickSleep = {true, scene.tick, m_platform.clock.uptime(), 0};
    armTickSleep(scene.tickSleep, steps, fastStepSeconds, &Controller::resumeTickFromSleep);
}

bool Controller::tickMaySleep(WallTime now) {
    // Only the settled plain black at full pace, where input is watched as it comes.
    if (!scene.fastTick || !blackOverlay().isShown() || blackOverlay().seeThrough() || blackout.displaysAsleep ||
        blackout.screenLocked || blackout.pendingModeRestoration)
        return false;
    if (!blackout.wakeWatchGlobal || !blackout.wakeWatchLocal)
        return false;
    return blackCanRestStill(now) && nothingChangedSinceStillMark(now);
}

int Controller::stepsToNextDueStep(WallTime now) const {
    // The quarter seconds read the displays' power where no notice tells its changes, and renew an open
    // screenshot tool's hold.
    const bool quarterReadingsDue = m_platform.screens.displaysPowerNeedsReading() || !blackout.captureToolPIDs.empty();
    int steps = 1;
    while (!stepHasWorkDue(scene.tick + steps, quarterReadingsDue))
        ++steps;
    // The step before the lit-window time limit, so the step that meets it runs as it would have.
    const WallTime deadline = scene.stillMark.wallDeadline;
    if (std::isfinite(deadline))
        steps = std::min(steps, std::max(1, static_cast<int>(std::floor((deadline - now) / fastStepSeconds))));
    return steps;
}

// Both ticks' sleeps: the timer is set for the step `steps` after the one that last ran.
void Controller::armTickSleep(TickSleep& sleep, int steps, Seconds stepSeconds, void (Controller::*resume)()) {
    sleep.wakeStep = steps;
    // Added up step by step, as the repeating timer adds its interval, so the step lands where it would have.
    Seconds due = sleep.fromUptime;
    for (int i = 0; i < steps; ++i)
        due += stepSeconds;
    const Seconds wait = std::max(0.0, due - m_platform.clock.uptime());
    std::weak_ptr<bool> alive = lifetime();
    if (scene.timer)
        scene.timer->invalidate();
    scene.timer = m_platform.runLoop.makeTimer(wait, TimerRepeat::once, stepSeconds * 0.1, [alive, this, resume] {
        if (auto a = alive.lock(); a && *a)
            (this->*resume)();
    });
}

void Controller::wakeSleepingTick() {
    bringTickSleepForward(scene.tickSleep, fastStepSeconds, &Controller::resumeTickFromSleep);
}

void Controller::bringTickSleepForward(TickSleep& sleep, Seconds stepSeconds, void (Controller::*resume)()) {
    if (!sleep.asleep)
        return;
    // The first step after now, unless the timer is already set for it.
    const Seconds now = m_platform.clock.uptime();
    int step = 1;
    for (Seconds due = sleep.fromUptime + stepSeconds; due <= now && step < sleep.wakeStep; due += stepSeconds)
        ++step;
    if (step < sleep.wakeStep)
        armTickSleep(sleep, step, stepSeconds, resume);
}

void Controller::resumeTickFromSleep() {
    TickSleep& sleep = scene.tickSleep;
    sleep.asleep = false;
    // The steps slept through were still steps, or quarter seconds with nothing to read: each only counted,
    // and cleared `mcSeen` on the multiples of four.
    for (long t = sleep.fromTick + 1; t < sleep.fromTick + sleep.wakeStep; ++t)
        if (t % 4 == 0)
            blackout.mcSeen = 0;
    scene.tick = sleep.fromTick + sleep.wakeStep - 1;
    scheduleTick(true);
    periodicTick();
}

} // namespace nokto
