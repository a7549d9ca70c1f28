// The main tick: a repeating timer, fast (20 Hz) while the black is shown and settled, slow (4 Hz)
// otherwise, that counts its steps and runs the periodic work of the subsystems. The step counter paces
// everything: 5 steps are 0.25 s, 10 are 0.5 s, 20 are 1 s, 40 are 2 s and 200 are 10 s. Over a still black
// the steps with nothing due are slept through (ControllerTickSleep.cpp), and so are they while nothing is
// black (ControllerWaitingTick.cpp).
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/SettingsTable.h"
#include "lighting/KeptWindowPill.h"
#include "lighting/PinStore.h"
#include "modes/Modes.h"
#include "common/Log.h"
#include "overlay/BlackOverlay.h"
#include "scene/TickSteps.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"

#include <algorithm>

namespace nokto {

namespace {

// What the kept window's app plays, as one media reading says.
struct KeptReading {
    std::string reason; // empty: none
    bool media = false;
    bool sound = false;
    bool operator==(const KeptReading& o) const { return reason == o.reason && media == o.media && sound == o.sound; }
};

} // namespace

void Controller::scheduleTick(bool fast) {
    scene.fastTick = fast;
    scene.tickSleep.asleep = false;
    scene.waitingTick.sleep.asleep = false;
    m_platform.input.setDesktopNoticesPaced(false);
    if (!fast)
        // Slow steps keep landing on the multiples the body tests.
        scene.tick = (scene.tick / slowStepCount) * slowStepCount;
    if (scene.timer)
        scene.timer->invalidate();
    const Seconds interval = fast ? fastStepSeconds : slowStepSeconds;
    m_platform.input.setInputFollowing(fast ? InputFollowing::closely : InputFollowing::loosely);
    std::weak_ptr<bool> alive = lifetime();
    scene.timer = m_platform.runLoop.makeTimer(interval, TimerRepeat::repeating, interval * 0.1, [alive, this] {
        if (auto a = alive.lock(); a && *a)
            periodicTick();
    });
}

void Controller::periodicTick() {
    // Mode settings are applied on the second, before the step is counted.
    if (onStepMultiple(scene.tick, 20))
        applyModeSettings();
    if (blackout.pendingModeRestoration)
        modes().applyWorkFocusState();
    chooseTickSpeedAndCount();
    // The displays' power has no notice of its own on every desktop: it is read four times a second.
    if (onStepMultiple(scene.tick, 5) && blackOverlay().isShown())
        m_platform.screens.checkDisplaysPower();

    // The microphone, every 0.5 s; taking it while black starts dictation, whose key press must not wake.
    if (onStepMultiple(scene.tick, 10) && activity().pollMicrophone())
        startDictationGrace(m_platform.clock.uptime());

    const WallTime now = m_platform.clock.now();
    const double quiet = std::min(keyboardActivity().seconds, m_platform.clock.uptime() - activity().lastNews());
    if (onStepMultiple(scene.tick, 40)) {
        // The audio reading keeps this step's pace: the watcher wakes with the tick, not at a moment of its own.
        activity().readAudioWithTheTick();
        mediaStep(now, quiet);
    }

    bool goOn = true;
    if (blackOverlay().isShown()) {
        goOn = handleInputWhileBlack(now, quiet);
        if (!goOn) {
            if (keep.pill)
                keep.pill->hide();
            activity().hideAgentReviewPill();
        }
    } else {
        tickWhileBlackNotShown(now, quiet);
    }
    if (goOn)
        housekeepingEverySecond();
    activity().tick();
    // Input while black is also judged as it arrives; the watch for it follows the black's state.
    followWakeWatch();
    sleepTickWhileStill();
    sleepWaitingTick();
}

void Controller::chooseTickSpeedAndCount() {
    if (blackOverlay().isShown() && !blackout.screenLocked) {
        const bool fast = !blackout.displaysAsleep;
        if (fast != scene.fastTick)
            scheduleTick(fast);
    } else if (scene.fastTick) {
        scheduleTick(false);
    }
    scene.tick += scene.fastTick ? 1 : slowStepCount;
}

void Controller::mediaStep(WallTime now, double quiet) {
    const auto readKept = [this]() -> std::optional<KeptReading> {
        if (!lighting.kept)
            return std::nullopt;
        const std::int32_t pid = lighting.kept->pid;
        const MediaNow& m = lighting.mediaNow;
        KeptReading r;
        if (const auto it = m.reasons.find(pid); it != m.reasons.end())
            r.reason = it->second;
        r.media = m.appPIDs.count(pid) > 0;
        r.sound = m.audioPIDs.count(pid) > 0;
        return r;
    };
    const std::optional<KeptReading> before = readKept();
    scene.waitingTick.mediaPassOwed = false;

    updateMediaNow(quiet);
    activity().applyStayAwake(quiet);
    updateInputScope();

    if (!lighting.kept || lighting.mediaNow.appPIDs.count(lighting.kept->pid))
        lighting.keptMediaStoppedAt.reset();
    else if (!lighting.keptMediaStoppedAt)
        lighting.keptMediaStoppedAt = now;

    // A kept app that starts or stops playing, or plays for another reason, may have moved its video.
    if (blackOverlay().isShown() && lighting.kept && before && readKept() != before) {
        keep.videoScannedAt = distantPast;
        keep.videoWalks = 0;
        keep.geometryNeedsVideoScan = true;
    }
}

void Controller::tickWhileBlackNotShown(WallTime, double quiet) {
    if (keep.pill && keep.pill->isVisible())
        keep.pill->hide();
    activity().hideAgentReviewPill();
    if (onStepMultiple(scene.tick, 20))
        modes().trackActiveWindow();
    if (keep.pins && onStepMultiple(scene.tick, 200))
        keep.pins->forgetGone();
    if (onStepMultiple(scene.tick, 5))
        activity().checkClaudeSeen(quiet);
    startAutomaticBlackOutWhenDue();
}

void Controller::startAutomaticBlackOutWhenDue() {
    // Never over the settings window, an alert of ours, or with nothing to cover.
    if (appWindows().settingsVisible() || !settings::enabled.read(m_platform.defaults))
        return;
    if (automaticBlackOutGate().remaining > 0)
        return;
    if (modalWindowHoldsBlackOut("the automatic black-out") || sceneCoveredScreens().empty())
        return;
    statusItem().closeQuickPanel();
    blackOut(false);
}

void Controller::housekeepingEverySecond() {
    if (!onStepMultiple(scene.tick, 20))
        return;
    if (endPauseIfDue()) {
        statusItem().refreshStatusIcon();
        modes().applyWorkFocusState();
    }
    statusItem().followTrustState();
    removeKeyWatchWithoutTrust();
    const Defaults& d = m_platform.defaults;
    const bool shown = blackOverlay().isShown();
    if ((shown && settings::keepLastUsed.read(d)) ||
        (settings::stayAwake.read(d) && settings::mediaAwakeMinutes.read(d) >= 1))
        activity().requestCPUSamples(keep.lastActivePid);
    if (shown && keep.pins)
        keepTick();
}

void Controller::removeKeyWatchWithoutTrust() {
    Input& input = m_platform.input;
    if ((!blackout.keyMonitor && !blackout.localKeyMonitor && !blackout.escTap) || input.isTrusted())
        return;
    for (std::optional<MonitorId>* watch : {&blackout.keyMonitor, &blackout.localKeyMonitor, &blackout.escTap}) {
        if (*watch)
            input.removeMonitor(**watch);
        watch->reset();
    }
    // Tried again as soon as trust comes back.
    blackout.lastEscTapAttempt = -60;
    blackout.escTapFailureLogged = false;
    logLine("Accessibility is off: key monitors and the Esc tap removed; any input lifts the black");
}

} // namespace nokto
