// The still black: the black's step runs twenty times a second, and over a settled plain black where
// nothing changed (the window list as it was, no input, none of the times the step waits on come) it would
// only find again what it found. Such a step returns at once; one that sees a change runs in full. The
// quarter seconds, the whole seconds and the two-second scans read the lit windows' media, videos and tools
// again: they run in full while the black lights anything, and return at once over a black that lights
// nothing, where the media reading they follow is still empty. Over such a black, where no window could come
// to light by moving either, a window moving under it is no change at all: it brings no step and no reading;
// windows that come or go are read on the next quarter second, where the scans that follow them run.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "lighting/PinStore.h"

#include <cmath>
#include <limits>

namespace nokto {

namespace {

// Input ages the step compares against (the cursor's rest, typing, recent input) are all shorter than this.
constexpr double inputSettledSeconds = 16;
// A step's reading of the last input moves by less than this while no input comes.
constexpr double sameInputTolerance = 0.1;

} // namespace

bool Controller::blackStillSinceLastPass(WallTime now, long tick) {
    if (!nothingChangedSinceStillMark(now))
        return false;
    // A grace, a capture or a microphone that began since the mark is followed on the quarter seconds, and so
    // are windows that came or went under a black that lights nothing.
    if (tick % 5 == 0 &&
        (!(blackLightsNothing() && blackCanRestStill()) || windowsCameOrWentSinceStillMark()))
        return false;
    if (tick % 4 == 0)
        blackout.mcSeen = 0;
    // The news poll needs no window scene.
    pollNewsOnItsStep(tick);
    return true;
}

bool Controller::blackLightsNothing() const {
    const LightingState& L = lighting;
    if (keptOrAlwaysLit() || L.keptDark || L.active || L.video || !L.newsLit.empty() || !L.extraVideos.empty() ||
        !L.darkMediaWindows.empty() || !L.suppressedMediaPIDs.empty() || !L.pillCursorLeaveWindowIDs.empty())
        return false;
    if (keep.pins && !keep.pins->ids().empty())
        return false;
    // Media that plays is kept at the next two-second scan; a screenshot tool is followed every quarter.
    return L.mediaNow.appPIDs.empty() && blackout.captureToolPIDs.empty();
}

bool Controller::nothingChangedSinceStillMark(WallTime now) {
    const StillBlackMark& mark = scene.stillMark;
    if (!mark.valid || mark.session != blackout.session || !blackSettled())
        return false;
    if (now >= mark.wallDeadline)
        return false;
    const std::optional<std::uint64_t> changes = m_platform.windowList.changeCount();
    if ((!changes || *changes != mark.windowChanges) && !onlyIgnoredChangesSinceStillMark())
        return false;
    // Any input since (news included) ends the stillness.
    return std::fabs((now - secondsSinceInput()) - mark.lastInputAt) < sameInputTolerance;
}

bool Controller::onlyIgnoredChangesSinceStillMark() {
    // Windows that move under it are nothing to such a black; those that come or go are looked at on the
    // quarter seconds (a screenshot tool's, a launcher's), as the scans that follow them run there anyway.
    return scene.stillMark.movesIgnored && movesUnderBlackLightNothing();
}

bool Controller::windowsCameOrWentSinceStillMark() const {
    const StillBlackMark& mark = scene.stillMark;
    if (!mark.valid || !mark.movesIgnored)
        return false;
    const std::optional<std::uint64_t> stacking = m_platform.windowList.stackingChangeCount();
    return !stacking || *stacking != mark.stackingChanges;
}

bool Controller::movesUnderBlackLightNothing() {
    // The plain black that lights nothing: no hole follows a window, no focus mode lights the one that moves,
    // and no always-lit app runs whose window could move onto a covered screen.
    const Defaults& d = m_platform.defaults;
    if (!blackLightsNothing() || blackout.customRunning || blackout.workFocus.on ||
        settings::spotlight.read(d) || settings::focusMode.read(d))
        return false;
    if (!scene.spot.empty() || !scene.closing.empty() || !screenEdges().litRegions().empty())
        return false;
    return !alwaysLitAppRunning();
}

bool Controller::alwaysLitAppRunning() const {
    const auto apps = settings::alwaysLitApps.read(m_platform.defaults);
    if (apps.empty())
        return false;
    bool running = false;
    m_platform.workspace.forEachRunningApp(
        [&](const RunningApp& app) { running = running || apps.count(app.bundleId) > 0; });
    return running;
}

bool Controller::blackCanRestStill() {
    // Only the plain black rests: the focus modes follow the pointer and their own timers every step.
    if (!blackSettled() || focusExitsLive() || blackout.customRunning || blackout.workFocus.on)
        return false;
    if (scene.sceneRecovering || scene.geometryNeedsLayout || !scene.spot.empty() || !scene.closing.empty())
        return false;
    if (lighting.video || keep.geometryNeedsVideoScan || keep.geometryNeedsExtraScan || blackout.pendingModeRestoration)
        return false;
    const Seconds uptime = m_platform.clock.uptime();
    if (uptime < scene.geometryMovingUntil || uptime < scene.windowGeometryMovingUntil)
        return false;
    // Graces and captures end at times of their own.
    if (blackout.captureStart || uptime <= blackout.graceUntil || uptime <= blackout.captureUntil ||
        uptime <= blackout.awayVideoPointerGraceUntil || uptime <= blackout.videoControlGraceUntil)
        return false;
    if (secondsSinceInput() < inputSettledSeconds || dictationLitSeconds() || activity().micInputRecently())
        return false;
    return !screenEdges().systemUIInUse() && screenEdges().litRegions().empty();
}

void Controller::markStillBlack(WallTime now, std::optional<std::uint64_t> changesBefore,
                                std::optional<std::uint64_t> stackingBefore) {
    StillBlackMark& mark = scene.stillMark;
    mark.valid = false;
    if (!blackCanRestStill())
        return;
    // A step that changed the list itself (its own panels) is followed by a full one; under a black that
    // lights nothing, windows that came or went meanwhile are looked at on the next quarter second.
    const std::optional<std::uint64_t> changes = m_platform.windowList.changeCount();
    const bool same = changesBefore && changes == changesBefore;
    const bool movesIgnored = stackingBefore && movesUnderBlackLightNothing();
    if (!same && !movesIgnored)
        return;
    const double since = secondsSinceInput();
    mark.valid = true;
    mark.session = blackout.session;
    mark.windowChanges = changesBefore.value_or(0);
    mark.movesIgnored = movesIgnored;
    mark.stackingChanges = stackingBefore.value_or(0);
    mark.lastInputAt = now - since;
    // The lit-window time limit comes at a time of its own.
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(m_platform.defaults);
    mark.wallDeadline = minutes >= 1 && since < double(minutes) * 60 ? mark.lastInputAt + double(minutes) * 60
                                                                     : std::numeric_limits<double>::infinity();
}

} // namespace nokto
