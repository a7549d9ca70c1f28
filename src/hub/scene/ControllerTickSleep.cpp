// The main tick asleep. Over a still black most steps would only find again what the last full one found, and
// each costs the process a wake-up: after such a step the tick's timer is set for the next step that has work
// due or that meets the lit-window time limit. Work is due on the media pass of every other whole second,
// unless the black lights nothing and nothing plays, records or keeps the display on (then the pass would
// find the same until the audio watcher or the display locks tell of a change); on the whole seconds between
// while the black lights anything (its full pass), while the housekeeping could find something new or while
// messages are watched for (the news poll); on the step after one while the mode settings changed since they
// were last applied; on the half seconds while the microphone is followed; on the half second of the
// two-second scan for videos besides the kept one while media plays or such a video is lit; and on the
// quarter seconds while they have a reading of their own to take. What the still steps watch for (the window
// list, input, a setting, the trust, a screen, a new audio reading or a changed display lock) brings the next
// step back at the tick's own pace; under a black that lights nothing, a window that moves brings nothing
// and one that comes or goes brings the first quarter second by which its window manager framed it. On
// waking, the step count moves over the steps slept through, so every cadence counted in steps keeps its
// phase.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/SettingsTable.h"
#include "overlay/BlackOverlay.h"
#include "scene/TickSteps.h"

#include <cmath>

namespace nokto {

namespace {

// With nothing due at all, the tick looks again after a minute: a step then costs nothing worth saving.
constexpr int longestStillSleep = 1200;

// How long a window manager takes to frame a window that came, map it and say so, on a busy desktop too.
constexpr Seconds windowManagerFramingSeconds = 0.1;

// What the still black's steps between the whole seconds have to do.
struct StillWorkDue {
    bool mediaPass = true;        // unless it would find what the last one found until a notice comes
    bool modeSettings = false;    // the mode settings, unless applied with nothing changed since
    bool quarterReadings = false; // the displays' power where no notice tells it, an open screenshot tool
    bool microphone = false;      // a microphone in use or held open, or a new audio reading
    bool videoScan = false;       // media playing or a video besides the kept one lit
    bool wholeSeconds = false;    // a full pass, or housekeeping that could find something new
    bool newsPoll = false;        // messages are watched for
};

// The steps that do more than a still step: the media pass of every other whole second, the whole seconds
// between, the step after a whole second (which applies the mode settings), the half seconds, the two-second
// video scan and the quarter seconds only while they have work. Without any, such a step would only find
// again what the last one found.
bool stepHasWorkDue(long tick, const StillWorkDue& due) {
    if (due.mediaPass && onStepMultiple(tick, 40))
        return true;
    if (onStepMultiple(tick, 20) && (due.wholeSeconds || due.newsPoll))
        return true;
    if (due.modeSettings && tick % 20 == 1)
        return true;
    if (due.videoScan && tick % 40 == 10)
        return true;
    if (due.microphone && onStepMultiple(tick, 10))
        return true;
    return due.quarterReadings && onStepMultiple(tick, 5);
}

} // namespace

bool Controller::housekeepingSettlesWhileBlack() const {
    // Over the black, the last-used window is also followed every second.
    return wholeSecondSettles() && !settings::keepLastUsed.read(m_platform.defaults);
}

void Controller::observeWindowListForTheTick() {
    std::weak_ptr<bool> alive = lifetime();
    m_platform.windowList.observeChanges([alive, this](WindowListChange change) {
        auto a = alive.lock();
        if (!a || !*a)
            return;
        // A window moving under a still black that no move can light is nothing new to it; one that comes or
        // goes is looked at on a quarter second, once its window manager had a moment to frame it: one look
        // then takes in the whole change rather than its first notice alone.
        if (scene.tickSleep.asleep && scene.stillMark.valid && scene.stillMark.movesIgnored) {
            if (change == WindowListChange::stacking)
                bringTickSleepForward(scene.tickSleep, fastStepSeconds, &Controller::resumeTickFromSleep, 5,
                                      windowManagerFramingSeconds);
            return;
        }
        wakeSleepingTick();
        wakeWaitingTick();
    });
}

void Controller::sleepTickWhileStill() {
    const WallTime now = m_platform.clock.now();
    if (scene.tickSleep.asleep)
        return;
    // The step that just ran began on a whole second: it applied the mode settings.
    if (scene.fastTick && onStepMultiple(scene.tick - 1, 20))
        scene.stillModeSettingsSettled = true;
    if (!tickMaySleep(now)) {
        scene.stillModeSettingsSettled = false;
        m_platform.input.setDesktopNoticesPaced(false);
        return;
    }
    const int steps = stepsToNextDueStep(now);
    if (steps < 2)
        return;
    scene.tickSleep = {true, scene.tick, m_platform.clock.uptime(), 0};
    armTickSleep(scene.tickSleep, steps, fastStepSeconds, &Controller::resumeTickFromSleep);
    // Over a black no window can come to light under, the desktop's notices may wait for the quarter second
    // that reads them anyway; input never waits.
    m_platform.input.setDesktopNoticesPaced(scene.stillMark.movesIgnored);
}

bool Controller::tickMaySleep(WallTime now) {
    // Only the settled plain black at full pace, where input is watched as it comes.
    if (!scene.fastTick || !blackOverlay().isShown() || blackOverlay().seeThrough() || blackout.displaysAsleep ||
        blackout.screenLocked || blackout.pendingModeRestoration)
        return false;
    if (!blackout.wakeWatchGlobal || !blackout.wakeWatchLocal)
        return false;
    return blackCanRestStill() && nothingChangedSinceStillMark(now);
}

int Controller::stepsToNextDueStep(WallTime now) const {
    StillWorkDue due;
    due.mediaPass = !mediaPassSettles();
    due.modeSettings = !scene.stillModeSettingsSettled;
    // The quarter seconds read the displays' power where no notice tells its changes, and renew an open
    // screenshot tool's hold.
    due.quarterReadings = m_platform.screens.displaysPowerNeedsReading() ||
                          !blackout.captureToolPIDs.empty() || windowsCameOrWentSinceStillMark();
    due.microphone = activity().microphoneStepDue();
    due.videoScan = !lighting.mediaNow.appPIDs.empty() || !lighting.extraVideos.empty();
    due.wholeSeconds = !blackLightsNothing() || !housekeepingSettlesWhileBlack();
    due.newsPoll = settings::wakeForMessages.read(m_platform.defaults);
    int steps = 1;
    while (steps < longestStillSleep && !stepHasWorkDue(scene.tick + steps, due))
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

void Controller::bringTickSleepForward(TickSleep& sleep, Seconds stepSeconds, void (Controller::*resume)(),
                                      int onMultipleOf, Seconds notWithin) {
    if (!sleep.asleep)
        return;
    // The first step after now (on the multiple asked for, and not within the time asked), unless the timer
    // is already set for it.
    const Seconds now = m_platform.clock.uptime() + notWithin;
    int step = 1;
    for (Seconds due = sleep.fromUptime + stepSeconds; due <= now && step < sleep.wakeStep; due += stepSeconds)
        ++step;
    while ((sleep.fromTick + step) % onMultipleOf != 0 && step < sleep.wakeStep)
        ++step;
    if (step < sleep.wakeStep)
        armTickSleep(sleep, step, stepSeconds, resume);
}

void Controller::resumeTickFromSleep() {
    TickSleep& sleep = scene.tickSleep;
    sleep.asleep = false;
    // The notices stay paced through the step: a look at windows that came or went then takes the answers
    // asked at the last rest instead of waiting on a desktop that keeps changing. A step that does not rest
    // again takes them as they come.
    // The steps slept through were still steps, or quarter seconds with nothing to read: each only counted,
    // and cleared `mcSeen` on the multiples of four.
    for (long t = sleep.fromTick + 1; t < sleep.fromTick + sleep.wakeStep; ++t)
        if (t % 4 == 0)
            blackout.mcSeen = 0;
    scene.tick = sleep.fromTick + sleep.wakeStep - 1;
    // The step runs before the tick's timer is set again: a step that sleeps again sets its own, and the
    // repeating one it would only replace is never made.
    const std::weak_ptr<bool> alive = lifetime();
    periodicTick();
    if (auto a = alive.lock(); !a || !*a)
        return;
    if (!scene.tickSleep.asleep && !(scene.timer && scene.timer->isValid()))
        scheduleTick(true);
}

} // namespace nokto
