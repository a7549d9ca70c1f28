// The main tick: a repeating timer, fast (20 Hz) while the black is shown and settled, slow (4 Hz)
// otherwise, that counts its steps and runs the periodic work of the subsystems.
#include "app/Controller.h"

#include "activity/ActivityMonitor.h"
#include "overlay/BlackOverlay.h"

namespace nokto {

void Controller::scheduleTick(bool fast) {
    scene.fastTick = fast;
    if (!fast)
        scene.tick = (scene.tick / 5) * 5; // slow steps of 5 keep landing on the multiples the body tests
    if (scene.timer)
        scene.timer->invalidate();
    const Seconds interval = fast ? 0.05 : 0.25;
    std::weak_ptr<bool> alive = lifetime();
    scene.timer = m_platform.runLoop.makeTimer(interval, TimerRepeat::repeating, interval * 0.1, [alive, this] {
        if (auto a = alive.lock(); a && *a)
            periodicTick();
    });
}

void Controller::periodicTick() {
    bool fast = false;
    if (blackOverlay().isShown() && !blackout.screenLocked)
        fast = !blackout.displaysAsleep;
    if (fast != scene.fastTick)
        scheduleTick(fast);
    scene.tick += scene.fastTick ? 1 : 5;
    // The displays' power has no notice of its own on every desktop: it is read four times a second.
    if (scene.tick % 5 == 0 && blackOverlay().isShown())
        m_platform.screens.checkDisplaysPower();
    // The periodic work: the black-out's lifecycle, the kept window and its pins once built, then activity
    // monitoring.
    blackoutTick();
    if (keep.pins)
        keepTick();
    activity().tick();
}

} // namespace nokto
