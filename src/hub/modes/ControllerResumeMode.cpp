// Re-entering an interrupted Work Focus or Custom mode, including a Work Focus that was running when the
// program last quit: as soon as a screen is covered and nothing holds the black back, with the saved start
// and end; a saved Work Focus whose end has passed is cleared instead.
#include "hub/Controller.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "overlay/BlackOverlay.h"

namespace nokto {

void Controller::resumePendingMode() {
    Defaults& d = m_platform.defaults;
    const WallTime now = m_platform.clock.now();
    if (!settings::enabled.read(d) || blackout.workFocus.on || m_platform.clock.uptime() < blackout.holdBlackUntil)
        return;
    if (blackOverlay().isShown() && !blackout.pendingModeRestoration)
        return;
    if (settings::workFocusActive.read(d)) {
        const double endsAt = settings::workFocusEndsAt.read(d);
        if (endsAt > 0 && endsAt <= now) {
            blackout.pendingModeRestoration = false;
            clearSavedWorkFocus();
        }
    }
    const bool work = settings::workFocusActive.read(d);
    const bool customChosen = settings::focusMode.read(d) && !settings::spotlight.read(d) && !blackout.customRunning;
    if (!work && !customChosen) {
        blackout.pendingModeRestoration = false;
        return;
    }
    blackout.pendingModeRestoration = true;
    unsettleWaitingTick(); // tried again on every step until it is restored

    if (blackout.screenLocked || blackout.displaysAsleep || blackOverlay().seeThrough() ||
        sceneCoveredScreens().empty())
        return;
    if (work ? !blackout.keyMonitor || !blackout.localKeyMonitor : !focusExitsLive())
        return;
    const SceneEntryIntent intent = work ? SceneEntryIntent::work(true) : SceneEntryIntent::custom(false);
    if (blackout.entryRetryContext && blackout.entryRetryContext->intent == intent)
        return;
    if (m_platform.clock.uptime() < scene.sceneSuspension.until)
        return;
    if (work)
        startWorkFocus(true);
    else
        startCustom(false);
}

} // namespace nokto
