// The input pass of every tick while the black is shown: whether fresh input lifts the black, leaving the
// asleep or locked state, Custom and Work Focus stepping away and back, the Work Focus timer, the pointer
// over the black, the scans on their tick schedules and the lit-window time limit. Also the lifecycle's
// share of the main tick.
#include "hub/Controller.h"

#include "blackout/InputCause.h"
#include "activity/ActivityMonitor.h"
#include "video/VideoDetection.h"
#include "modes/Modes.h"
#include "edges/ScreenEdges.h"
#include "settings/AppWindows.h"
#include "overlay/BlackOverlay.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/RectsContain.h"
#include "edges/ScreenEdges.h"
#include "activity/ActivityMonitor.h"
#include "overlay/BlackOverlay.h"
#include "settings/AppWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nokto {

namespace {

const char* boolText(bool b) { return b ? "true" : "false"; }

std::string wholeText(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

} // namespace

bool Controller::capturingKeys(Seconds now) {
    return blackout.keyMonitor && blackout.localKeyMonitor && !m_platform.input.isSecureInputEnabled() &&
           blackout.captureStart && now < blackout.captureUntil && now - *blackout.captureStart < 30;
}

WakeJudgement Controller::inputCountsAsWake(Seconds now) {
    // The hold of an open screenshot tool is renewed a few times a second; a step that comes late (a stalled
    // loop) renews it before the input is judged, so a click in the tool never wakes.
    if (screenEdges().captureToolOpen() && now >= blackout.captureUntil)
        followScreenshotTool();
    const bool capturing = capturingKeys(now);
    if (capturing)
        blackout.captureEndedAt = now;
    Seconds pointerGrace = distantPast;
    if (!focusExitsLive() && now < blackout.awayVideoPointerGraceUntil && now - blackout.lastRealKey >= 0.5)
        pointerGrace = blackout.awayVideoPointerGraceUntil;
    const Seconds graceEnd = std::max(pointerGrace, blackout.graceUntil);
    const Seconds lastInput = now - secondsSinceInput();
    if (capturing)
        return {false, true};
    if (!(now > graceEnd))
        return {false, false};
    return {lastInput > std::max({graceEnd, blackout.captureEndedAt, blackout.shownAt}) + 0.05, false};
}

void Controller::refreshAwayVideoPointerGrace(Seconds now) {
    if (focusExitsLive() || !isBlackShown() || !settings::videoControlsStayDark.read(m_platform.defaults)) {
        blackout.awayVideoPointerGraceUntil = distantPast;
        return;
    }
    if (now < blackout.videoControlGraceUntil) {
        blackout.awayVideoPointerGraceUntil = std::max(blackout.awayVideoPointerGraceUntil, blackout.videoControlGraceUntil);
        return;
    }
    if (!m_platform.input.isSecureInputEnabled() && blackout.keyMonitor && blackout.localKeyMonitor &&
        now - blackout.lastRealKey >= 0.5 &&
        litWindowAt(m_platform.input.pointerLocation()).has_value())
        blackout.awayVideoPointerGraceUntil = std::max(blackout.awayVideoPointerGraceUntil, now + 0.25);
}

bool Controller::handleInputWhileBlack(WallTime now, double idle) {
    const long tick = scene.tick;
    const Seconds uptime = m_platform.clock.uptime();
    const bool seeThrough = blackOverlay().seeThrough();
    if (touchWokeAsleepOrLockedBlack(uptime, seeThrough))
        return false;
    if (seeThrough) {
        relayoutSeeThroughBlack(tick);
        return false;
    }
    // The rest runs against one window scene, unless nothing can have changed since the last step.
    if (!scene.geometrySnapshot) {
        if (blackStillSinceLastPass(now, tick))
            return true;
        return inputPassInWindowScene(now, idle, tick);
    }

    const Point pointer = m_platform.input.pointerLocation();
    showCursorOffTheBlack(pointer);
    runQuickSceneScans(tick);
    noteCaptureWindowOpening(uptime);
    refreshAwayVideoPointerGrace(uptime);

    // The wake decision: in a focus mode ordinary input never wakes.
    const WakeJudgement judged = inputCountsAsWake(uptime);
    const double since = secondsSinceInput();
    const bool focus = focusExitsLive();
    const bool systemUI = screenEdges().systemUIInUse();
    if (!focus && judged.counts && !systemUI) {
        dismiss("input: " +
                    inputCause(blackout, keyboardActivity(), activity().lastNews(), m_platform.clock.uptime()));
        return false;
    }
    if (endWorkFocusOnTimer(now))
        return false;
    followSteppedAwayAndBack(judged, since, systemUI);

    placeCursorOverBlack(pointer, systemUI);
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(m_platform.defaults);
    const bool limitReached = litWindowTimeLimitReached(minutes);
    runMediaAndFocusSchedules(tick, limitReached, focus);
    followFreshInput(now, idle, judged, since, focus);
    runVideoAndNewsSchedules(tick);
    if (limitReached)
        darkenAtLitWindowTimeLimit(minutes, focus);
    return true;
}

bool Controller::touchWokeAsleepOrLockedBlack(Seconds now, bool seeThrough) {
    if (!isBlackShown() || !(blackout.displaysAsleep || blackout.screenLocked))
        return false;
    const bool lockedNow = m_platform.workspace.isSessionLocked().value_or(false);
    const bool counts = inputCountsAsWake(now).counts;
    const bool focus = focusExitsLive();
    if (!counts)
        return false;
    // A focus mode keeps its black through the wake and only lays it out again, once the session is unlocked.
    enum class Action { none, wake, relayout } action = Action::none;
    if (!seeThrough)
        action = !focus ? Action::wake : lockedNow ? Action::none : Action::relayout;
    noteAwakeAndUnlocked(lockedNow);
    if (action == Action::wake) {
        dismiss("input: " +
                    inputCause(blackout, keyboardActivity(), activity().lastNews(), m_platform.clock.uptime()));
        return true;
    }
    if (action == Action::relayout)
        relayoutBlack(false);
    return false;
}

void Controller::noteAwakeAndUnlocked(bool lockedNow) {
    if (!blackout.displaysAsleep && blackout.screenLocked == lockedNow)
        return;
    logLine(std::string("touch while black: displays asleep ") + boolText(blackout.displaysAsleep) +
            " \u2192 false, screen locked " + boolText(blackout.screenLocked) + " \u2192 " + boolText(lockedNow) +
            " (the session says locked: " + boolText(lockedNow) + ")");
    blackout.displaysAsleep = false;
    blackout.screenLocked = lockedNow;
}

void Controller::relayoutSeeThroughBlack(long tick) {
    // See-through, nothing but an occasional re-layout runs.
    if (!blackout.screenLocked && !blackout.displaysAsleep && tick % 4 == 0)
        relayoutBlack(true);
}

bool Controller::inputPassInWindowScene(WallTime now, double idle, long tick) {
    const std::optional<std::uint64_t> changesBefore = m_platform.windowList.changeCount();
    const std::optional<std::uint64_t> stackingBefore = m_platform.windowList.stackingChangeCount();
    scene.stillMark.valid = false;
    scene.sceneDeferMaintain = true;
    bool result = false;
    const bool ran = sceneTransaction(false, true, false, [&] { result = handleInputWhileBlack(now, idle); });
    if (ran && result)
        markStillBlack(now, changesBefore, stackingBefore);
    // Asleep the scene is not read, but the news poll still runs: it needs no window scene.
    if (!ran && blackout.displaysAsleep)
        pollNewsOnItsStep(tick);
    return ran && result;
}

void Controller::showCursorOffTheBlack(Point pointer) {
    if (!rectsContain(blackOverlay().coveredFrames(), pointer) && blackOverlay().cursorHidden())
        blackOverlay().showCursor();
}

void Controller::runQuickSceneScans(long tick) {
    if (tick % 4 == 0)
        blackout.mcSeen = 0;
    if (tick % 5 == 0)
        followScreenshotTool();
    if (tick % 10 == 0 && !blackout.displaysAsleep)
        readBrowserNavTitles();
}

void Controller::followScreenshotTool() {
    screenEdges().updateScreenshotTool();
    const bool open = screenEdges().captureToolOpen();
    if (!open && blackout.captureToolPIDs.empty())
        return;
    blackout.captureToolPIDs = open ? screenEdges().captureToolProcesses() : std::vector<std::int32_t>{};
    logScreenshotToolWindows();
}

void Controller::logScreenshotToolWindows() {
    std::string ids, described;
    for (const WindowInfo& w : sceneVisibleWindows()) {
        if (std::find(blackout.captureToolPIDs.begin(), blackout.captureToolPIDs.end(), w.pid) ==
            blackout.captureToolPIDs.end())
            continue;
        ids += (ids.empty() ? "" : ",") + std::to_string(w.id);
        described += (described.empty() ? "" : "; ") + std::to_string(w.id) + " layer " + std::to_string(w.layer) +
                     " " + wholeText(w.bounds.x) + "," + wholeText(w.bounds.y) + " " + wholeText(w.bounds.width) + "x" +
                     wholeText(w.bounds.height);
    }
    // Logged once per change of the set, so a tool left open does not fill the log.
    if (ids == blackout.captureToolSeen)
        return;
    blackout.captureToolSeen = ids;
    if (!ids.empty())
        logLine("screenshot tool windows in the scene (never the window under the pointer): " + described);
}

void Controller::noteCaptureWindowOpening(Seconds now) {
    if (blackout.captureStart)
        return;
    // A lit screenshot region means a capture window is opening.
    const auto regions = screenEdges().litRegions();
    if (std::any_of(regions.begin(), regions.end(),
                    [](const LitEdgeRegion& r) { return r.key.rfind("screenshot:", 0) == 0; })) {
        blackout.captureStart = now;
        screenEdges().setScreenshotToolOpen(2.0);
    }
}

void Controller::followSteppedAwayAndBack(const WakeJudgement& judged, double since, bool systemUI) {
    const Defaults& d = m_platform.defaults;
    AwayCheck check;
    check.since = since;
    check.idleDelay = std::max<double>(0, static_cast<double>(settings::idleSeconds.read(d)));
    // While system UI is in use, only input that counts and was typing brings the user back.
    check.back = !systemUI ? true : judged.counts ? screenEdges().typedWithinASecond() : false;
    check.enabled = settings::enabled.read(d);
    if (blackout.customRunning)
        followCustomAway(check);
    else if (blackout.workFocus.on)
        followWorkFocusAway(check);
}

void Controller::followCustomAway(const AwayCheck& check) {
    bool changed = false;
    if (!check.enabled || appWindows().customPickerShown()) {
        changed = blackout.customAway;
        blackout.customAway = false;
    } else if (check.since >= check.idleDelay && !blackout.customAway) {
        blackout.customAway = true;
        modes().pruneCustomReveals();
        changed = true;
    } else if (check.since < check.idleDelay && blackout.customAway && check.back) {
        blackout.customAway = false;
        changed = true;
    }
    if (changed) {
        appWindows().raiseSettingsAboveBlack();
        scene.geometryNeedsLayout = true;
    }
}

bool Controller::endWorkFocusOnTimer(WallTime now) {
    if (blackout.customRunning || !blackout.workFocus.on || !blackout.workFocus.endsAt ||
        !(now >= *blackout.workFocus.endsAt))
        return false;
    dismiss("work focus: timer ended");
    const Defaults& d = m_platform.defaults;
    if (!blackout.workFocus.on && !settings::spotlight.read(d) && settings::focusMode.read(d))
        startCustom(true);
    return true;
}

void Controller::followWorkFocusAway(const AwayCheck& check) {
    const auto awayChanged = [&](bool away) {
        workFocusAwayChanged(away);
        appWindows().raiseSettingsAboveBlack();
    };
    if (!check.enabled && blackout.workFocus.away)
        awayChanged(false);
    else if (check.enabled && check.idleDelay <= check.since && !blackout.workFocus.away)
        awayChanged(true);
    else if (check.enabled && check.since < check.idleDelay && blackout.workFocus.away && check.back)
        awayChanged(false);
}

void Controller::placeCursorOverBlack(Point pointer, bool systemUI) {
    const double pointerIdle = pointerIdleSeconds();
    // Shown over what stays usable and while it moves; over the black at rest the overlay hides it.
    if (pointerOverUsableArea(pointer, systemUI) || pointerIdle < 10) {
        if (blackOverlay().cursorHidden())
            blackOverlay().showCursor();
    } else {
        blackOverlay().updateCursor();
    }
}

double Controller::pointerIdleSeconds() const {
    const Input& input = m_platform.input;
    double pointerIdle = std::numeric_limits<double>::infinity();
    for (InputEventType t : {InputEventType::mouseMoved, InputEventType::leftMouseDragged,
                             InputEventType::rightMouseDragged, InputEventType::otherMouseDragged})
        if (const auto a = input.secondsSinceLastEvent(t); a && std::isfinite(*a) && *a >= 0)
            pointerIdle = std::min(pointerIdle, *a);
    return pointerIdle;
}

bool Controller::pointerOverUsableArea(Point pointer, bool systemUI) {
    const auto regions = screenEdges().litRegions();
    if (systemUI ||
        std::any_of(regions.begin(), regions.end(), [&](const LitEdgeRegion& r) { return r.rect.contains(pointer); }))
        return true;
    if (blackout.customRunning && !blackout.customAway && !modes().customRestDark())
        return pointerOverCustomWindows(pointer);
    const auto parts = litsOf(litParts());
    return std::any_of(parts.begin(), parts.end(), [&](const Lit& p) { return p.hole.contains(pointer); });
}

bool Controller::pointerOverCustomWindows(Point pointer) {
    const auto covers = customCoverRects();
    const auto windows = modes().customWindowFrames();
    const double height = firstScreenHeight(m_platform.screens.screens());
    std::vector<Rect> own;
    for (const WindowInfo& w : sceneOwnOccluders())
        own.push_back(toScreen(w.bounds, height));
    // A cover stands for a vanished window: the pointer over it is over the black.
    if (rectsContain(covers, pointer))
        return false;
    return rectsContain(windows, pointer) || rectsContain(own, pointer);
}

bool Controller::litWindowTimeLimitReached(std::int64_t minutes) {
    return minutes >= 1 && secondsSinceInput() >= static_cast<double>(minutes) * 60;
}

void Controller::runMediaAndFocusSchedules(long tick, bool limitReached, bool focus) {
    if (tick % 40 == 0 && !limitReached && !videoDetection().moverBusy() && !blackout.displaysAsleep) {
        updateMediaKeep();
        chooseCallWindow();
    }
    if (tick % 20 == 0 && focus)
        modes().trackActiveWindow();
}

void Controller::followFreshInput(WallTime now, double idle, const WakeJudgement& judged, double since, bool focus) {
    const bool followLive =
        focus && !blackout.customRunning && !blackout.workFocus.on && settings::spotlight.read(m_platform.defaults);
    if (judged.capturing && followLive && blackout.captureStart && *blackout.captureStart > blackout.shownAt + 0.5)
        holdSpots(now);
    touchGeometry(inputIsFresh(m_platform.clock.uptime(), judged, since, followLive) && idle < 1);
    modes().updateDragHoverTarget(now);
}

bool Controller::inputIsFresh(Seconds now, const WakeJudgement& judged, double since, bool followLive) const {
    if (!judged.capturing)
        return judged.counts;
    // While keys are captured, input is fresh only for Follow, and only after the grace that follows showing.
    const Seconds lastInput = now - since;
    return followLive && now > blackout.graceUntil &&
           lastInput > std::max(blackout.graceUntil, blackout.shownAt) + 0.05;
}

void Controller::runVideoAndNewsSchedules(long tick) {
    if (!blackout.displaysAsleep && tick % 5 == 0) {
        if (lighting.video || keep.geometryNeedsVideoScan)
            findKeptVideo();
        if (keep.geometryNeedsExtraScan)
            scanExtraVideos();
    }
    pollNewsOnItsStep(tick);
    if (!blackout.displaysAsleep && tick % 40 == 0 && !lighting.video)
        findKeptVideo();
    if (!blackout.displaysAsleep && tick % 40 == 10)
        scanExtraVideos();
}

void Controller::pollNewsOnItsStep(long tick) {
    // Every two seconds, on the odd whole second: the media pass has the even one.
    if (tick % 40 == 20)
        activity().pollNews();
}

void Controller::darkenAtLitWindowTimeLimit(std::int64_t minutes, bool focus) {
    // Nothing to darken: nothing is kept or always lit, and a focus mode keeps its spots.
    if (!keptOrAlwaysLit() && (focus || scene.spot.empty()))
        return;
    std::string line = "lit-window time limit (" + std::to_string(minutes) + " min) reached; fully black";
    const auto owners = alwaysLitOwners();
    if (!owners.empty()) {
        line += ", also dark: ";
        for (std::size_t i = 0; i < owners.size(); ++i)
            line += (i ? ", " : "") + owners[i];
    }
    logLine(line);
    darkenKeptAndAlwaysLit();
    if (!focus)
        endAllSpots();
    appWindows().raiseSettingsAboveBlack();
    applyLitScene();
}

void Controller::endAllSpots() {
    auto closing = std::move(scene.closing);
    scene.closing.clear();
    for (auto& [id, cancel] : closing)
        if (cancel)
            cancel();
    scene.spot.clear();
}

} // namespace nokto
