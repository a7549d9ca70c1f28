// The scene entry of every start of the black: it records why and under which conditions the scene is
// entered, reads the first window scene at once and, when the window list cannot be read, tries again a
// bounded number of times within half a second while nothing the request depends on has changed. Also the
// gate of the automatic black-out and the current mode.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "settings/AppWindows.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace nokto {

namespace {

// Counted from the moment of the request, not from each attempt. The same value limits when a
// further try may be planned and decides from when a successful read is logged as slow.
constexpr Seconds entryWindow = 0.5;
// Waits before the second, third and fourth read. If the reads themselves took no time, the tries
// would fall at 0.05, 0.15 and 0.35 s after the request, inside the half second.
constexpr double retrySteps[] = {0.05, 0.1, 0.2};

std::string slowReadLine(double elapsed, int attempt) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "initial window scene accepted after a slow read: %.2f s since the request (attempt %d)", elapsed,
                  attempt);
    return buf;
}

} // namespace

// The order is the precedence: a running work focus wins over the stored settings, and the
// spotlight setting wins over the focus mode setting when both are on.
VelmMode Controller::currentMode() const {
    if (blackout.workFocus.on)
        return VelmMode::work;
    if (settings::spotlight.read(m_platform.defaults))
        return VelmMode::follow;
    if (settings::focusMode.read(m_platform.defaults))
        return VelmMode::custom;
    return VelmMode::away;
}

// Both sides of the later comparison are built here, so a condition added to the context has to be
// filled in here to count. Frames and display numbers are pushed together, so equal indexes belong
// to the same screen.
EntryRetryContext Controller::captureEntry(const SceneEntryIntent& intent) const {
    EntryRetryContext c;
    c.intent = intent;
    c.mode = currentMode();
    for (const ScreenInfo& s : sceneCoveredScreens()) {
        c.frames.push_back(s.frame);
        c.displayIDs.push_back(s.displayNumber);
    }
    c.enabled = settings::enabled.read(m_platform.defaults);
    c.locked = blackout.screenLocked;
    c.asleep = blackout.displaysAsleep;
    return c;
}

// Takes a fresh capture with the carried intent, so the intent itself cannot be the difference:
// what can differ is the mode, the covered screens, the enabled setting, the lock or the sleep. A
// black that is already up also ends the entry.
bool Controller::entryConditionsHold(const EntryRetryContext& carried) const {
    if (isBlackShown())
        return false;
    if (!carried.sameConditions(captureEntry(carried.intent)))
        return false;
    // The work intent needs both key monitors in place; one missing is enough to refuse it.
    if (carried.intent.kind == SceneEntryIntent::Kind::work && (!blackout.keyMonitor || !blackout.localKeyMonitor))
        return false;
    return true;
}

// Makes the first attempt at once and leaves later ones to retrySceneEntry through a timer. The
// capture, the generation and the time of the request travel along the whole chain, so each retry
// is judged against the conditions of the request and not those of the attempt before it.
void Controller::enterScene(const SceneEntryIntent& intent) {
    // Only the black-out intent with a false flag counts as automatic. The suspension, the enabled
    // setting and the pending mode restoration hold back this one alone; other intents pass them
    // by.
    const bool automatic = intent == SceneEntryIntent::blackOut(false);
    if (automatic && m_platform.clock.uptime() < scene.sceneSuspension.until)
        return;
    EntryRetryContext capture = captureEntry(intent);
    if (automatic) {
        if (!capture.enabled)
            return;
        // While a mode is waiting to be restored, an automatic black-out must not replace a
        // pending entry that has another intent.
        if (blackout.pendingModeRestoration && blackout.entryRetryContext && !(blackout.entryRetryContext->intent == intent))
            return;
    }
    // A repeated request leaves a live timer alone. Without this, requests coming faster than the
    // retry delay would keep cancelling it and start the half second anew each time.
    if (blackout.entryRetryContext && scene.entryRetryTimer && scene.entryRetryTimer->isValid() &&
        blackout.entryRetryContext->intent == intent && blackout.entryRetryContext->enabled &&
        blackout.entryRetryContext->sameConditions(capture))
        return; // the pending chain already covers it

    // The old chain is cancelled before the new context is stored and the generation is read. This
    // chain then carries the number in force after the cancel, and a later mismatch tells it to
    // stop.
    cancelEntryRetry();
    blackout.entryRetryContext = capture;
    const int generation = scene.entryRetryGeneration;
    const Seconds requestedAt = m_platform.clock.uptime();

    if (generation != scene.entryRetryGeneration)
        return;
    if (!entryConditionsHold(capture)) {
        cancelEntryRetry();
        return;
    }

    const bool includeOwn = intent.kind == SceneEntryIntent::Kind::custom || capture.mode == VelmMode::custom;
    double elapsed = 0;
    // The body sets elapsed as its first act, so the figure covers the wait for the window scene
    // and not the work of starting the black. A read of 0.62 s is still accepted, but logged as
    // slow.
    const bool ran = sceneTransaction(includeOwn, true, false, [&] { runSceneEntry(elapsed, requestedAt, intent); });
    if (ran) {
        if (elapsed >= entryWindow)
            logLine(slowReadLine(elapsed, 1));
        // Success ends the chain and takes back a failure that an earlier entry may have stored or
        // published.
        cancelEntryRetry();
        scene.sceneFailureMessage.reset();
        appWindows().publishProtectionFailure(std::nullopt);
        return;
    }
    if (generation != scene.entryRetryGeneration)
        return; // the body's work or a failure handler took over
    const double e = m_platform.clock.uptime() - requestedAt;
    // Near the end of the window the wait is cut short: at 0.47 s the timer gets 0.03 s instead of
    // 0.05 s. A negative difference counts as a spent window and goes to the failure branch.
    if (e >= 0 && e < entryWindow) {
        std::weak_ptr<bool> alive = lifetime();
        RunLoop& loop = m_platform.runLoop;
        scene.entryRetryTimer = loop.makeTimer(
            std::min(entryWindow - e, retrySteps[0]), TimerRepeat::once, 0,
            [alive, this, &loop, capture, generation, requestedAt] {
                // The step runs after the timer has returned, since the step may drop the timer.
                loop.post([alive, this, capture, generation, requestedAt] {
                    // The controller may be gone by the time the posted step runs, so the lifetime
                    // flag is checked before anything of this object is touched.
                    if (auto a = alive.lock(); a && *a)
                        retrySceneEntry(capture, generation, 0, requestedAt);
                });
            });
    } else {
        sceneFailed("initial scene unavailable after bounded retry");
    }
}

// The attempt counts retries from 0, while n is both the number of this retry and the index of the
// wait that follows it. The first retry has n = 1 and, if it fails, waits retrySteps[1], 0.1 s.
void Controller::retrySceneEntry(const EntryRetryContext& carried, int generation, int attempt, Seconds requestedAt) {
    const int n = attempt + 1;
    if (generation != scene.entryRetryGeneration)
        return;
    // Changed conditions end the chain quietly: the request no longer applies, so no failure is
    // reported.
    if (!entryConditionsHold(carried)) {
        cancelEntryRetry();
        return;
    }
    const SceneEntryIntent intent = carried.intent;
    const bool includeOwn = intent.kind == SceneEntryIntent::Kind::custom || carried.mode == VelmMode::custom;
    double elapsed = 0;
    const bool ran = sceneTransaction(includeOwn, true, false, [&] { runSceneEntry(elapsed, requestedAt, intent); });
    if (ran) {
        // The first read was attempt 1, so retry n is logged as attempt n + 1.
        if (elapsed >= entryWindow)
            logLine(slowReadLine(elapsed, n + 1));
        cancelEntryRetry();
        scene.sceneFailureMessage.reset();
        appWindows().publishProtectionFailure(std::nullopt);
        return;
    }
    if (generation != scene.entryRetryGeneration)
        return;
    const double e = m_platform.clock.uptime() - requestedAt;
    // The limit on n keeps the index inside the three waits. The third retry has n = 3 and reports
    // the failure instead of planning another.
    if (e >= 0 && e < entryWindow && n <= 2) {
        std::weak_ptr<bool> alive = lifetime();
        RunLoop& loop = m_platform.runLoop;
        scene.entryRetryTimer = loop.makeTimer(
            std::min(entryWindow - e, retrySteps[n]), TimerRepeat::once, 0,
            [alive, this, &loop, carried, generation, n, requestedAt] {
                loop.post([alive, this, carried, generation, n, requestedAt] {
                    if (auto a = alive.lock(); a && *a)
                        retrySceneEntry(carried, generation, n, requestedAt);
                });
            });
    } else {
        sceneFailed("initial scene unavailable after bounded retry");
    }
}

// Runs inside the scene transaction of either caller. Elapsed is written before the switch because
// the callers log it afterwards and the dropped black-out prints it.
void Controller::runSceneEntry(double& elapsed, Seconds requestedAt, const SceneEntryIntent& intent) {
    elapsed = m_platform.clock.uptime() - requestedAt;
    switch (intent.kind) {
    case SceneEntryIntent::Kind::work: startWorkFocus(intent.flag); break;
    case SceneEntryIntent::Kind::custom: startCustom(intent.flag); break;
    case SceneEntryIntent::Kind::tutorial: blackOut(true, intent.demoID); break;
    case SceneEntryIntent::Kind::blackOut:
        // A true flag skips the gate. The automatic black-out asks the setting and the gate again,
        // since input may have arrived while the window list was being read.
        if (intent.flag) {
            blackOut(true);
        } else if (settings::enabled.read(m_platform.defaults) && automaticBlackOutGate().remaining <= 0) {
            blackOut(false);
        } else {
            char buf[120];
            std::snprintf(buf, sizeof buf, "automatic black-out dropped: input during a %.2f s window read", elapsed);
            logLine(buf);
        }
        break;
    }
}

// The longest of the waits decides, and none counts below zero. With 120 idle seconds set, 100 s
// since input, no hold and a dismissal 0.3 s ago, 20 s remain; after 130 s without input, the
// second that must follow a dismissal leaves 0.7 s.
BlackoutDelay Controller::automaticBlackOutGate() {
    const std::int64_t idle = settings::idleSeconds.read(m_platform.defaults);
    const double since = secondsSinceInput();
    const Seconds now = m_platform.clock.uptime();
    BlackoutDelay d;
    d.idleSeconds = idle;
    d.remaining = std::max({0.0, static_cast<double>(idle) - since, blackout.holdBlackUntil - now,
                            1 - (now - blackout.dismissedAt)});
    d.emergencyHold = now < blackout.holdBlackUntil;
    return d;
}

} // namespace nokto
