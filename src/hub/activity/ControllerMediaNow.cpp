// The hub's reading of who plays media: activity monitoring reads it afresh, and the media of the
// processes the user sent dark this time stays out of it. Every reading also decides the keep-screen-on
// lock.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/BuiltInTables.h"
#include "common/FlightRecorder.h"
#include "common/SettingsTable.h"
#include "overlay/BlackOverlay.h"

namespace nokto {

MediaNow Controller::readMediaNow() {
    MediaNow reading = activity().readMediaNow();
    for (std::int32_t pid : lighting.suppressedMediaPIDs) {
        reading.appPIDs.erase(pid);
        reading.audioPIDs.erase(pid);
        reading.reasons.erase(pid);
    }
    return reading;
}

void Controller::updateMediaNow(double quiet) {
    MediaNow fresh = readMediaNow();
    if (fresh != lighting.mediaNow) {
        const std::set<pid_t> pids(fresh.appPIDs.begin(), fresh.appPIDs.end());
        const std::map<pid_t, std::string> reasons(fresh.reasons.begin(), fresh.reasons.end());
        std::string apps;
        for (const std::string& name : appNames(pids, reasons, m_platform.workspace))
            apps += (apps.empty() ? "" : ", ") + name;
        FlightRecorder::shared().record("media", "mediaNow changed", apps.empty() ? "none" : apps,
                                        m_platform.clock.now());
    }
    lighting.mediaNow = std::move(fresh);
    const bool watched = blackOverlay().isShown() ? keptMediaWatched() : quiet < settings::idleSeconds.read(m_platform.defaults);
    activity().keepScreenOn(quiet, watched);
    reconcileKeyWatch();
}

bool Controller::mediaPassSettles() const {
    // Over a black that lights nothing (or none at all), with no media in the last reading.
    if ((isBlackShown() && !blackLightsNothing()) || !(lighting.mediaNow == MediaNow{}))
        return false;
    // Stay-awake's time limit and the microphone's records move on with time, and an incomplete key watch is
    // tried again every 30 s.
    if (stayAwakeHasTimeLimit() || activity().microphoneStepDue())
        return false;
    if (m_platform.input.isTrusted() && !keyWatchWhole())
        return false;
    return activity().mediaPassSettles();
}

bool Controller::keptMediaWatched() const {
    if (!lighting.kept || lighting.keptReason.rfind("media", 0) != 0)
        return false;
    if (lighting.keptDark && lighting.keptDark->id == lighting.kept->id)
        return false;
    if (!lighting.mediaNow.appPIDs.count(lighting.kept->pid))
        return false;
    // With only video kept lit, media without a known video counts as watched only when the video cannot
    // be searched for at all.
    if (!lighting.video && settings::videoOnly.read(m_platform.defaults))
        return !m_platform.accessibility.isEnabled();
    return true;
}

} // namespace nokto
