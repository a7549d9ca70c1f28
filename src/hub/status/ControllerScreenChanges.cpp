// Screens connected, disconnected, rearranged or resized while the program runs, and displays asleep. The
// stored screen choices follow the connected screens, the effect surfaces are made ready for the new sizes,
// transient state is reset, and the black is left quietly when no covered screen remains.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/CoveredScreens.h"
#include "effects/EffectSurfaceSizes.h"
#include "effects/GpuEffects.h"
#include "lighting/KeptWindowPill.h"
#include "settings/AppWindows.h"
#include "status/ScreenChoices.h"

#include <algorithm>

namespace nokto {

void Controller::screensChanged() {
    const Platform& p = m_platform;
    scene.stillMark.valid = false;
    wakeSleepingTick();
    unsettleWaitingTick();
    geometryMotion().stop();
    reconcileScreenChoices(p.defaults, p.screens.screens());
    gpuEffects().prewarmEffectSurfaces(uniqueEffectSizes(effectSurfaceSizes(p.screens.screens(), p.defaults)));

    keep.pill->hide();
    activity().hideAgentReviewPill();
    finishTutorialDemo();
    cancelEntryRetry();
    blackout.displaysAsleep = allDisplaysAsleep(false);
    blackout.graceUntil = std::max(blackout.graceUntil, p.clock.uptime() + 1);

    if (isBlackShown() && coveredScreens(uncoveredScreenKeys(p.defaults, p.screens), p.defaults, p.screens).empty()) {
        // The mode that ran is brought back when a covered screen returns.
        if (blackout.workFocus.on || blackout.customRunning)
            blackout.pendingModeRestoration = true;
        dismiss("screens changed: no covered screen connected", SavedWorkFocus::keep, WakeStyle::instant);
        return;
    }
    updateInputScope();
    applyLitScene();
    appWindows().rebuildCustomPicker();
}

bool Controller::allDisplaysAsleep(bool force) {
    // Unforced, the displays are asked only while they are taken to sleep: a change can only wake them.
    if (!force && !blackout.displaysAsleep)
        return false;
    if (m_platform.screens.screens().empty())
        return true;
    // A failed read counts as asleep.
    return m_platform.screens.displaysAsleep().value_or(true);
}

} // namespace nokto
