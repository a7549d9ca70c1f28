// The input pass of every tick while the black is shown: whether fresh input lifts the black, leaving the
// asleep or locked state, Custom and Work Focus stepping away and back, the Work Focus timer, the pointer
// over the black, the scans on their tick schedules and the lit-window time limit. Also the lifecycle's
// share of the main tick.
#include "app/Controller.h"

#include "activity/ActivityMonitor.h"
#include "video/VideoDetection.h"
#include "modes/Modes.h"
#include "edges/ScreenEdges.h"
#include "settings/AppWindows.h"
#include "overlay/BlackOverlay.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "blackout/RectsContain.h"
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

std::string whole(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

} // namespace

// Gives a verdict in two parts: whether the newest input may lift the black, and whether a
// screenshot capture is in progress. A capture needs both key monitors, no secure input, a
// captureStart less than 30 s old and a captureUntil still ahead. Each call made during a capture
// moves captureEndedAt to now, so input from the capture does not count once it is over.
WakeJudgement Controller::inputCountsAsWake(WallTime now) {
    const bool capturing = blackout.keyMonitor && blackout.localKeyMonitor && !m_platform.input.isSecureInputEnabled() &&
                           blackout.captureStart && now < blackout.captureUntil && now - *blackout.captureStart < 30;
    if (capturing)
        blackout.captureEndedAt = now;
    // The pointer grace applies outside the focus modes and is dropped while a real key is less
    // than 0.5 s old, so typing can still wake during it.
    WallTime pointerGrace = distantPast;
    if (!focusExitsLive() && now < blackout.awayVideoPointerGraceUntil && now - blackout.lastRealKey >= 0.5)
        pointerGrace = blackout.awayVideoPointerGraceUntil;
    const WallTime graceEnd = std::max(pointerGrace, blackout.graceUntil);
    const WallTime lastInput = now - secondsSinceInput();
    if (capturing)
        return {false, true};
    if (!(now > graceEnd))
        return {false, false};
    // The newest input must be younger than the grace, the last capture and the moment the black
    // came up, by more than 0.05 s. With shownAt the latest of these at 100.00, input at 100.04
    // does not count and input at 100.06 does.
    return {lastInput > std::max({graceEnd, blackout.captureEndedAt, blackout.shownAt}) + 0.05, false};
}

// Keeps awayVideoPointerGraceUntil current for inputCountsAsWake. It is reset to distantPast when
// a focus mode is live, the black is down or the setting is off. Otherwise std::max lets it move
// forward but not back, so a shorter extension cannot cut a longer one.
void Controller::refreshAwayVideoPointerGrace(WallTime now) {
    if (focusExitsLive() || !isBlackShown() || !settings::videoControlsStayDark.read(m_platform.defaults)) {
        blackout.awayVideoPointerGraceUntil = distantPast;
        return;
    }
    if (now < blackout.videoControlGraceUntil) {
        blackout.awayVideoPointerGraceUntil = std::max(blackout.awayVideoPointerGraceUntil, blackout.videoControlGraceUntil);
        return;
    }
    // While the pointer rests over a lit window and no real key came within 0.5 s, each call
    // extends the grace to a quarter second from now. Once the pointer leaves, the extensions stop
    // and the grace runs out by itself.
    if (!m_platform.input.isSecureInputEnabled() && blackout.keyMonitor && blackout.localKeyMonitor &&
        now - blackout.lastRealKey >= 0.5 &&
        litWindowAt(m_platform.input.pointerLocation()).has_value())
        blackout.awayVideoPointerGraceUntil = std::max(blackout.awayVideoPointerGraceUntil, now + 0.25);
}

// Returns true when the pass ran to its end with the black still in place. False means that the
// black was dismissed, that it is see-through, or that the window scene could not be entered.
// Several steps return early after dismiss because what follows assumes a black that is up.
bool Controller::handleInputWhileBlack(WallTime now, double idle) {
    const long tick = scene.tick;
    const bool seeThrough = blackOverlay().seeThrough();

    // 1. The displays woke or the screen was unlocked while the black stayed up.
    if (isBlackShown() && (blackout.displaysAsleep || blackout.screenLocked)) {
        // A session that cannot say whether it is locked is treated as unlocked.
        const bool lockedNow = m_platform.workspace.isSessionLocked().value_or(false);
        const bool counts = inputCountsAsWake(now).counts;
        const bool focus = focusExitsLive();
        if (counts) {
            enum class Action { none, wake, relayout } action = Action::none;
            // Outside a focus mode, input wakes even from a locked screen. In a focus mode it
            // leads to a new layout, and while still locked to neither. The action is chosen here
            // but carried out after the flags below are corrected, so dismiss and relayoutBlack
            // see the current state.
            if (!seeThrough)
                action = !focus ? Action::wake : lockedNow ? Action::none : Action::relayout;
            if (blackout.displaysAsleep || blackout.screenLocked != lockedNow) {
                logLine(std::string("touch while black: displays asleep ") + boolText(blackout.displaysAsleep) +
                        " \u2192 false, screen locked " + boolText(blackout.screenLocked) + " \u2192 " +
                        boolText(lockedNow) + " (the session says locked: " + boolText(lockedNow) + ")");
                blackout.displaysAsleep = false;
                blackout.screenLocked = lockedNow;
            }
            if (action == Action::wake) {
                dismiss("input: " + keyboardActivity().source);
                return false;
            }
            if (action == Action::relayout)
                relayoutBlack(false);
        }
    }

    // 2. See-through: nothing but an occasional re-layout.
    if (seeThrough) {
        // Returning here also skips the wake decision, so input does not dismiss a see-through
        // black in this pass.
        if (!blackout.screenLocked && !blackout.displaysAsleep && tick % 4 == 0)
            relayoutBlack(true);
        return false;
    }

    // 3. The rest runs against one window scene.
    if (!scene.geometrySnapshot) {
        scene.sceneDeferMaintain = true;
        bool result = false;
        const bool ran = sceneTransaction(false, true, false, [&] { result = handleInputWhileBlack(now, idle); });
        // Asleep the scene is not read, but the news poll still runs: it needs no window scene.
        if (!ran && blackout.displaysAsleep && tick % 40 == 20)
            activity().pollNews();
        return ran && result;
    }

    // 4. The pointer left the black.
    const Point pointer = m_platform.input.pointerLocation();
    // Without this the cursor would stay hidden on a screen that the black does not cover.
    if (!rectsContain(blackOverlay().coveredFrames(), pointer) && blackOverlay().cursorHidden())
        blackOverlay().showCursor();

    if (tick % 4 == 0)
        blackout.mcSeen = 0;

    // 6. The screenshot tool.
    if (tick % 5 == 0) {
        screenEdges().updateScreenshotTool();
        const bool open = screenEdges().captureToolOpen();
        // The stored process list keeps this branch running for one more check after the tool
        // closes. That check empties the list, no window matches, and captureToolSeen becomes
        // empty, so the next opening is logged again.
        if (open || !blackout.captureToolPIDs.empty()) {
            blackout.captureToolPIDs = open ? screenEdges().captureToolProcesses()
                                            : std::vector<std::int32_t>{};
            std::string ids, described;
            for (const WindowInfo& w : sceneVisibleWindows()) {
                if (std::find(blackout.captureToolPIDs.begin(), blackout.captureToolPIDs.end(), w.pid) ==
                    blackout.captureToolPIDs.end())
                    continue;
                ids += (ids.empty() ? "" : ",") + std::to_string(w.id);
                described += (described.empty() ? "" : "; ") + std::to_string(w.id) + " layer " +
                             std::to_string(w.layer) + " " + whole(w.bounds.x) + "," + whole(w.bounds.y) + " " +
                             whole(w.bounds.width) + "x" + whole(w.bounds.height);
            }
            // Logs when the set or order of window numbers changes, for example from "41" to
            // "41,57", and not at every check.
            if (ids != blackout.captureToolSeen) {
                blackout.captureToolSeen = ids;
                if (!ids.empty())
                    logLine("screenshot tool windows in the scene (never the window under the pointer): " + described);
            }
        }
    }
    if (tick % 10 == 0 && !blackout.displaysAsleep)
        videoDetection().readBrowserNavTitles();

    // 8. A capture window opens with a lit screenshot region.
    if (!blackout.captureStart) {
        const auto regions = screenEdges().litRegions();
        // The rfind call with position 0 tests for a prefix. Setting captureStart before the wake
        // decision lets inputCountsAsWake see it in this same tick.
        if (std::any_of(regions.begin(), regions.end(),
                        [](const LitEdgeRegion& r) { return r.key.rfind("screenshot:", 0) == 0; })) {
            blackout.captureStart = now;
            screenEdges().setScreenshotToolOpen(2.0);
        }
    }

    // Must come before the judgement below, which reads the grace this call extends or resets.
    refreshAwayVideoPointerGrace(now);

    // 10. The wake decision: in a focus mode ordinary input never wakes.
    const WakeJudgement judged = inputCountsAsWake(now);
    const double since = secondsSinceInput();
    const bool focus = focusExitsLive();
    const bool systemUI = screenEdges().systemUIInUse();
    // Input made while system UI is in use leaves the black up.
    if (!focus && judged.counts && !systemUI) {
        dismiss("input: " + keyboardActivity().source);
        return false;
    }

    // 11. Stepped away and back.
    const Defaults& d = m_platform.defaults;
    const double idleDelay = std::max<double>(0, static_cast<double>(settings::idleSeconds.read(d)));
    // With system UI in use, pointer movement alone does not end the away state: the input must
    // count as a wake and a key must have been typed within the last second.
    const bool back = !systemUI ? true : judged.counts ? screenEdges().typedWithinASecond(now) : false;
    const bool enabled = settings::enabled.read(d);
    if (blackout.customRunning) {
        bool changed = false;
        // Switching the app off or opening the picker ends the away state at once, without waiting
        // for input. The changed flag is set on a real flip, so the layout is not requested on
        // every tick.
        if (!enabled || appWindows().customPickerShown()) {
            changed = blackout.customAway;
            // With a delay of 120 s, an input age of 120 switches to away, and an age of 3
            // switches back if back allows it.
            blackout.customAway = false;
        } else if (since >= idleDelay && !blackout.customAway) {
            blackout.customAway = true;
            modes().pruneCustomReveals();
            changed = true;
        } else if (since < idleDelay && blackout.customAway && back) {
            blackout.customAway = false;
            changed = true;
        }
        if (changed) {
            appWindows().raiseSettingsAboveBlack();
            scene.geometryNeedsLayout = true;
        }
    } else if (blackout.workFocus.on) {
        // An empty endsAt means there is no timer. After the dismissal the on flag is read again,
        // because startCustom refuses while Work Focus is still on.
        if (blackout.workFocus.endsAt && now >= *blackout.workFocus.endsAt) {
            dismiss("work focus: timer ended");
            if (!blackout.workFocus.on && !settings::spotlight.read(d) && settings::focusMode.read(d))
                startCustom(true);
            return false;
        }
        auto awayChanged = [&](bool away) {
            blackout.workFocus.away = away;
            logLine(away ? "work focus: idle, the usual black-out" : "work focus: back");
            appWindows().raiseSettingsAboveBlack();
        };
        // Disabling returns from away without any input; the other two cases use the same idle
        // delay as Custom.
        if (!enabled && blackout.workFocus.away)
            awayChanged(false);
        else if (enabled && idleDelay <= since && !blackout.workFocus.away)
            awayChanged(true);
        else if (enabled && since < idleDelay && blackout.workFocus.away && back)
            awayChanged(false);
    }

    // 12. The pointer: shown over what stays usable, hidden over the black once it rests.
    const Input& input = m_platform.input;
    // Starts at infinity so that a pointer with no usable event time counts as resting. Missing,
    // negative and non-finite ages are ignored.
    double pointerIdle = std::numeric_limits<double>::infinity();
    for (InputEventType t : {InputEventType::mouseMoved, InputEventType::leftMouseDragged,
                             InputEventType::rightMouseDragged, InputEventType::otherMouseDragged})
        if (const auto a = input.secondsSinceLastEvent(t); a && std::isfinite(*a) && *a >= 0)
            pointerIdle = std::min(pointerIdle, *a);
    auto showCursor = [&] {
        if (blackOverlay().cursorHidden())
            blackOverlay().showCursor();
    };
    // A pointer that moved 4 s ago keeps its cursor; from 10 s on, updateCursor decides.
    auto idleTest = [&] {
        if (pointerIdle < 10)
            showCursor();
        else
            blackOverlay().updateCursor();
    };
    const auto regions = screenEdges().litRegions();
    const double height = firstScreenHeight(m_platform.screens.screens());
    // System UI and lit edge regions come first, since they stay usable whatever mode is running.
    if (systemUI || std::any_of(regions.begin(), regions.end(), [&](const LitEdgeRegion& r) { return r.rect.contains(pointer); })) {
        showCursor();
    } else if (blackout.customRunning && !blackout.customAway && !modes().customRestDark()) {
        const auto covers = customCoverRects();
        const auto windows = modes().customWindowFrames();
        std::vector<Rect> own;
        for (const WindowInfo& w : sceneOwnOccluders())
            own.push_back(toScreen(w.bounds, height));
        // Covers are tested before windows, so a point that lies in both is treated as black and
        // gets the idle test.
        if (rectsContain(covers, pointer))
            idleTest();
        else if (rectsContain(windows, pointer) || rectsContain(own, pointer))
            showCursor();
        else
            idleTest();
    } else {
        const auto parts = litsOf(litParts());
        if (std::any_of(parts.begin(), parts.end(), [&](const Lit& p) { return p.hole.contains(pointer); }))
            showCursor();
        else
            idleTest();
    }

    // 13. The lit-window time limit.
    const auto minutes = settings::mediaAwakeMinutes.read(d);
    // A setting below 1 switches the limit off; 30 minutes means 1800 s without input.
    const bool limitReached = minutes >= 1 && secondsSinceInput() >= static_cast<double>(minutes) * 60;

    if (tick % 40 == 0 && !limitReached && !videoDetection().moverBusy() && !blackout.displaysAsleep) {
        activity().updateMediaKeep();
        activity().chooseCallWindow();
    }
    if (tick % 20 == 0 && focus)
        modes().trackActiveWindow();

    const bool followLive =
        focus && !blackout.customRunning && !blackout.workFocus.on && settings::spotlight.read(d);
    if (judged.capturing && followLive && blackout.captureStart && *blackout.captureStart > blackout.shownAt + 0.5)
        holdSpots(now);

    // During a capture judged.counts is false, so follow mode works out freshness again here. It
    // leaves out captureEndedAt, which was just set to now and would reject all input.
    bool fresh = judged.counts;
    if (judged.capturing) {
        const WallTime lastInput = now - since;
        fresh = followLive && now > blackout.graceUntil &&
                lastInput > std::max(blackout.graceUntil, blackout.shownAt) + 0.05;
    }
    touchGeometry(fresh && idle < 1);
    modes().updateDragHoverTarget(now);

    // 18. Video and news schedules.
    if (!blackout.displaysAsleep && tick % 5 == 0) {
        if (lighting.video || keep.geometryNeedsVideoScan)
            findKeptVideo();
        if (keep.geometryNeedsExtraScan)
            scanExtraVideos();
    }
    if (tick % 40 == 20)
        activity().pollNews();
    // Every multiple of 40 is also a multiple of 5, so a lit video was already scanned above on
    // this tick. This slower scan looks for one when none is lit. The slots 0, 10 and 20 spread
    // the scans and the news poll over different ticks.
    if (!blackout.displaysAsleep && tick % 40 == 0 && !lighting.video)
        findKeptVideo();
    if (!blackout.displaysAsleep && tick % 40 == 10)
        scanExtraVideos();

    if (!limitReached)
        return true;

    // 20. The time limit is reached: everything lit for media goes dark.
    if (!keptOrAlwaysLit()) {
        if (focus || scene.spot.empty())
            return true;
    }
    std::string line = "lit-window time limit (" + std::to_string(minutes) + " min) reached; fully black";
    const auto owners = alwaysLitOwners();
    if (!owners.empty()) {
        line += ", also dark: ";
        for (std::size_t i = 0; i < owners.size(); ++i)
            line += (i ? ", " : "") + owners[i];
    }
    logLine(line);
    darkenKeptAndAlwaysLit();
    if (!focus) {
        // The map is moved out and emptied before any cancel runs, so a callback that touches
        // scene.closing cannot disturb this loop. The explicit clear is needed because a
        // moved-from container has no guaranteed content.
        auto closing = std::move(scene.closing);
        scene.closing.clear();
        for (auto& [id, cancel] : closing)
            if (cancel)
                cancel();
        scene.spot.clear();
    }
    appWindows().raiseSettingsAboveBlack();
    applyLitScene();
    return true;
}

// Runs once per main tick: with the black down it starts an automatic black-out when the gate has
// no time remaining, and with it up it runs the input pass, whose result is not needed here. The
// upkeep every 40 ticks happens in both cases.
void Controller::blackoutTick() {
    const WallTime now = m_platform.clock.now();
    if (!isBlackShown()) {
        if (settings::enabled.read(m_platform.defaults) && automaticBlackOutGate().remaining <= 0)
            blackOut(false);
    } else {
        const double idle =
            std::min(keyboardActivity().seconds, now - activity().lastNews());
        handleInputWhileBlack(now, idle);
    }
    if (scene.tick % 40 == 0) {
        updateInputScope();
        reconcileKeyWatch();
    }
}

} // namespace nokto
