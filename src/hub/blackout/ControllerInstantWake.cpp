// Input while the black is shown is judged as it arrives, not only on the next step of the main tick (up to
// 50 ms later): a watch installed while the black is up asks the wake decision of the tick's input pass, with
// the same grace periods and thresholds, once per turn of the event loop however many events a burst of
// motion brings. Whatever it leaves alone (a focus mode, the displays asleep, a locked session, a see-through
// black, keys captured for a screenshot window) the tick's input pass still decides as before.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "blackout/InputCause.h"
#include "edges/ScreenEdges.h"
#include "overlay/BlackOverlay.h"

namespace nokto {

void Controller::followWakeWatch() {
    Input& input = m_platform.input;
    // Only while ordinary input can wake: in a focus mode the pointer moves freely over the black, and each
    // watched event costs a round trip to the X server.
    if (!isBlackShown() || focusExitsLive() || blackout.displaysAsleep || blackout.screenLocked) {
        for (auto* watch : {&blackout.wakeWatchGlobal, &blackout.wakeWatchLocal}) {
            if (*watch)
                input.removeMonitor(**watch);
            watch->reset();
        }
        return;
    }
    // Events over other programs reach the global monitor; over the black (our own panels), the local one.
    constexpr EventMask watched = pointerEvents | keyEvents;
    std::weak_ptr<bool> alive = lifetime();
    auto handler = [alive, this](const InputEvent&) {
        if (auto a = alive.lock(); a && *a)
            queueWakeCheck();
    };
    if (!blackout.wakeWatchGlobal)
        blackout.wakeWatchGlobal = input.addGlobalMonitor(watched, handler);
    if (!blackout.wakeWatchLocal)
        blackout.wakeWatchLocal = input.addLocalMonitor(watched, handler);
}

void Controller::queueWakeCheck() {
    wakeSleepingTick();
    if (blackout.wakeCheckQueued)
        return;
    blackout.wakeCheckQueued = true;
    // After the current event, so the other monitors (the covered-screen watch, the key watch) have seen it.
    std::weak_ptr<bool> alive = lifetime();
    m_platform.runLoop.post([alive, this] {
        if (auto a = alive.lock(); a && *a)
            checkWakeNow();
    });
}

void Controller::checkWakeNow() {
    blackout.wakeCheckQueued = false;
    const Seconds now = m_platform.clock.uptime();
    // Cheap tests first: input that cannot wake now needs no window scene.
    if (!isBlackShown() || blackout.displaysAsleep || blackout.screenLocked || blackOverlay().seeThrough() ||
        focusExitsLive() || !(now > blackout.graceUntil) || capturingKeys(now))
        return;
    scene.sceneDeferMaintain = true;
    sceneTransaction(false, true, false, [&] {
        noteCaptureWindowOpening(now);
        refreshAwayVideoPointerGrace(now);
        const WakeJudgement judged = inputCountsAsWake(now);
        if (judged.counts && !screenEdges().systemUIInUse())
            dismiss("input: " +
                    inputCause(blackout, keyboardActivity(), activity().lastNews(), m_platform.clock.uptime()));
    });
}

} // namespace nokto
