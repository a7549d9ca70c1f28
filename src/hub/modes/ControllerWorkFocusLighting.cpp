// Work Focus lighting: the pass that keeps the windows worked in lit (the active window, the one or two used
// last, a window something is dragged onto, the program's own while it is active), the tracking of the
// active window that feeds the history, and a window the user takes into use, in every mode.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "lighting/LightingPolicy.h"
#include "modes/Modes.h"
#include "modes/PointerPanels.h"
#include "modes/WorkFocus.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

#include <cmath>

namespace nokto {

namespace {

std::vector<Rect> framesOf(const std::vector<ScreenInfo>& screens) {
    std::vector<Rect> out;
    for (const ScreenInfo& s : screens)
        out.push_back(s.frame);
    return out;
}

} // namespace

// Without a scene while the black is shown, the pass runs again inside one, so that all its reads
// see the same windows. Spots are expired at the end even when nothing new was lit.
void Controller::applyWorkFocusLighting() {
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([this] { applyWorkFocusLighting(); });
        return;
    }
    const WallTime now = m_platform.clock.now();
    bool changed = false;
    // While away no window is lit and the drag dwell is dropped; what is lit already can still
    // expire below.
    if (blackout.workFocus.away) {
        lighting.workDragHoverTarget.reset();
    } else {
        const std::vector<ScreenInfo> screens = sceneCoveredScreens();
        const std::vector<WindowInfo> windows = sceneWindows();
        const std::vector<Rect> frames = framesOf(screens);
        const double H = firstScreenHeight(m_platform.screens.screens());
        const std::int32_t own = m_platform.workspace.ownPid();
        const Defaults& d = m_platform.defaults;

        // The active window, or the main window a sheet or panel of it belongs to.
        std::optional<WindowInfo> active;
        const auto front = m_platform.workspace.frontmostApp();
        // With system UI in use the front app counts only if something was typed within the last
        // second. The program's own windows are handled at the end of this pass.
        if ((!screenEdges().systemUIInUse() || screenEdges().typedWithinASecond()) && front && front->pid != own)
            active = frontWindowOfProcess(front->pid, windows, frames, H);
        if (active) {
            // The id test comes first and the loop stops at the first match, because the
            // assignment changes the window that the other tests compare with.
            for (const WindowInfo& p : windows)
                if (p.id != active->id && p.pid == active->pid && windowTouchesScreens(p, screens) &&
                    modes().isCompanionWindow(*active, p)) {
                    active = p;
                    break;
                }
            const auto& kept = lighting.kept;
            // The kept video window stays out of the history here. It is relit while it has a spot
            // that is not closing, or when the setting lets video controls light their window.
            if (kept && kept->id == active->id) {
                const bool spotLit = scene.spot.count(active->id) && !scene.closing.count(active->id);
                if (spotLit || !settings::videoControlsStayDark.read(d))
                    changed = lightWindow(*active, now, "work focus: video window", std::nullopt,
                                          LightingAnimation::animated) ||
                              changed;
            } else if (!isVideoHoleUnderPointer(*active, active->pid)) {
                // Skipped while the pointer is on the window's lit video hole, so using the
                // controls there does not count as working in that window.
                blackout.workFocus.remember(active->id);
            }
        }
        // Read after the active window was remembered, so a newly active window is lit in this
        // same pass. The call stands before the or, since with the flag first a true value would
        // skip lighting the remaining windows.
        for (const WindowInfo& w : workFocusLitWindows(windows, screens))
            changed = lightWindow(w, now, "work focus", std::nullopt, LightingAnimation::animated) || changed;

        // A drag resting on a dark window lights it.
        const Point pointer = m_platform.input.pointerLocation();
        const bool buttonDown = modes().leftMouseDown();
        const auto dragAge = m_platform.input.secondsSinceLastEvent(InputEventType::leftMouseDragged);
        std::optional<WindowInfo> candidate;
        bool renewedSpot = false;
        if (!screenEdges().systemUIInUse() && !pointOnSystemCanvas(pointer) && !lighting.windowDragMoveActive &&
            !screenEdges().activeCaptureOverlay() && !screenEdges().updateDockHold(pointer) &&
            std::any_of(frames.begin(), frames.end(), [&](const Rect& f) { return f.contains(pointer); })) {
            const WindowPoint at = toWindowServer(pointer, H);
            // The first foreign window under the pointer decides and ends the search, even if it
            // is lit already, so a dark window listed after it does not become the target.
            for (const WindowInfo& w : windows) {
                if (w.pid == own || !w.bounds.contains(at))
                    continue;
                const auto spot = scene.spot.find(w.id);
                // Dragging over a window with an open spot renews the spot's time and bypasses the
                // dwell below. A spot that is closing is neither renewed nor made a candidate, so
                // the dwell ends.
                if (buttonDown && spot != scene.spot.end() && !scene.closing.count(w.id)) {
                    spot->second.at = now;
                    lighting.workDragHoverTarget.reset();
                    renewedSpot = true;
                } else if (spot == scene.spot.end() && !isLit(w.id)) {
                    candidate = w;
                }
                break;
            }
        }
        if (!renewedSpot) {
            using namespace LightingPolicy;
            // A missing or non-finite age is replaced by a huge one, so it cannot pass for a
            // recent drag event.
            const double age = dragAge && std::isfinite(*dragAge) ? *dragAge : 1e9;
            auto& dwell = lighting.workDragHoverTarget;
            if (!candidate || !buttonDown) {
                dwell.reset();
            } else {
                // The stored dwell carries the wait from one pass to the next. Every decision
                // other than waiting clears it, and only a reveal lights the window.
                const auto decision = decideDragTarget(dwell, candidate->id, TargetState::dark, Dragging::yes, pointer,
                                                       now, age);
                if (decision.kind == DragTargetDecision::Kind::wait) {
                    dwell = decision.dwell;
                } else {
                    dwell.reset();
                    if (decision.kind == DragTargetDecision::Kind::reveal)
                        changed = lightWindow(*candidate, now, "work focus: drag target", windows,
                                              LightingAnimation::animated) ||
                                  changed;
                }
            }
        }
        // The program's own windows are lit while it is the front app and stay out of the history.
        if (front && front->pid == own)
            for (const WindowInfo& w : sceneOwnOccluders())
                changed = lightWindow(w, now, "work focus", std::nullopt, LightingAnimation::animated) || changed;
    }
    // The expiry call comes first on purpose: after a true flag it would be skipped, and old spots
    // would outlive their time whenever something was lit.
    if (expireSpots(now) || changed)
        applyLitScene();
}

// Picks from the history the windows that touch a covered screen, leaving out the kept video
// window, which has its own rule in the lighting pass. A setting of 1 asks for one window, 2 or
// more for two.
std::vector<WindowInfo> Controller::workFocusLitWindows(const std::vector<WindowInfo>& windows,
                                                        const std::vector<ScreenInfo>& screens) {
    const bool keepTwo = settings::workFocusKeep.read(m_platform.defaults) > 1;
    std::optional<std::uint32_t> excluded;
    if (lighting.kept)
        excluded = lighting.kept->id;
    return blackout.workFocus.recentWindows(keepTwo, windows, [&](const WindowInfo& w) {
        return windowTouchesScreens(w, screens);
    }, excluded);
}

// True when the pointer is on a lit part of the window although the window has no spot of its own.
// With a spot the whole window is in use, and the answer is no.
bool Controller::isVideoHoleUnderPointer(const WindowInfo& window, std::int32_t pid) {
    if (!settings::videoControlsStayDark.read(m_platform.defaults) || scene.spot.count(window.id))
        return false;
    const auto lit = litWindowAt(m_platform.input.pointerLocation());
    return lit && lit->id == window.id && lit->pid == pid;
}

// Notes the front app's first window in scene order as the last active one, and runs again inside
// a scene if none is held.
void Controller::trackActiveWindow() {
    if (!scene.geometrySnapshot) {
        withWindowScene([this] { trackActiveWindow(); });
        return;
    }
    // Recorded before the early returns, so the state counts as tracked even when there is no
    // front app or it has no window.
    scene.waitingTick.tracked = ActiveWindowTrack{m_platform.windowList.changeCount(), status.lastFrontApp};
    const auto pid = status.lastFrontApp;
    if (!pid)
        return;
    const auto windows = sceneWindows();
    const auto first = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.pid == *pid; });
    if (first == windows.end())
        return;
    // Compared before the stored id is replaced; the step that moves the centred video back
    // depends on a real change.
    const bool changed = keep.lastActiveWindow != first->id;
    keep.lastActiveWindow = first->id;
    keep.lastActivePid = *pid;
    // During Work Focus the lighting pass feeds the history instead, with its exceptions for the
    // kept window and for companions.
    if (!blackout.workFocus.on)
        blackout.workFocus.remember(first->id);
    // The centred video window goes back once another window is taken into use.
    if (changed && isBlackShown() && lighting.kept && lighting.kept->id != first->id) {
        // A process listed here with a time still ahead holds the move back, as does a pointer on
        // the video controls; a time that has passed no longer counts.
        const auto news = lighting.newsActivatingPIDs.find(*pid);
        const bool newsPending = news != lighting.newsActivatingPIDs.end() && news->second > m_platform.clock.now();
        if (!isPointerOnVideoControls(*pid, std::nullopt) && !newsPending)
            videoDetection().moveCenteredBack();
    }
}

// Keeps a window lit until the given time plus the hold, then follows the rule of the running
// mode. Without a scene it calls itself inside a transaction if the black is shown, and otherwise
// does nothing.
void Controller::lightWindowInUse(const WindowInfo& given, WallTime at, const std::string& who, double hold) {
    if (!scene.geometrySnapshot) {
        if (isBlackShown())
            sceneTransaction(false, true, false, [&] { lightWindowInUse(given, at, who, hold); });
        return;
    }
    if (!isBlackShown() || !focusExitsLive() || given.pid == m_platform.workspace.ownPid())
        return;
    // The scene's current entry replaces the caller's copy, whose bounds may be old. The process
    // is compared below, because the id could now belong to another program's window.
    const WindowInfo window = sceneWindow(given.id).value_or(given);
    const std::vector<ScreenInfo> covered = sceneCoveredScreens();
    if (window.pid != given.pid || !windowTouchesScreens(window, covered))
        return;
    const WallTime until = at + hold;
    WallTime& grace = lighting.spotGraceUntil.try_emplace(window.id, distantPast).first->second;
    // A shorter hold does not cut a longer one: a shortcut at 100 with 4.5 s gives 104.5, and
    // typing at 100.5 with 3.5 s would give 104, so 104.5 stays.
    grace = std::max(grace, until);
    // Taking a browser window into use may move its text focus; a resting bar is read again.
    if (isBrowserApp(window.pid))
        invalidateBrowserFocus();

    // During a geometry update the layout is only requested, so that the lit scene is not applied
    // in the middle of it.
    const auto relayout = [this] {
        if (scene.geometryUpdating)
            scene.geometryNeedsLayout = true;
        else
            applyLitScene();
    };
    // Custom mode reacts only to windows whose action is to vanish; using one ends the away state
    // and reveals it. Other windows get the longer grace and nothing more.
    if (blackout.customRunning) {
        modes().refreshCustomActions();
        const CustomScene custom = customScene();
        const auto action = custom.actions.find(window.id);
        if (action != custom.actions.end() && action->second == CustomAction::vanish) {
            blackout.customAway = false;
            modes().revealCustomWindow(at, false);
            modes().updateCustomRevealDrag(window, at);
            relayout();
        }
        return;
    }
    if (blackout.workFocus.on) {
        // Coming back must precede the lighting below, since the pass lights nothing while the
        // away flag is set.
        if (blackout.workFocus.away)
            workFocusAwayChanged(false);
        // A sheet or panel is lit itself, but the history receives the window it belongs to, so it
        // does not take up a place of its own there.
        std::optional<WindowInfo> parent;
        for (const WindowInfo& p : sceneWindows())
            if (p.id != window.id && p.pid == window.pid && windowTouchesScreens(p, covered) &&
                modes().isCompanionWindow(window, p)) {
                parent = p;
                break;
            }
        blackout.workFocus.remember(parent ? parent->id : window.id);
        lightWindow(window, until, who, std::nullopt, LightingAnimation::animated);
        applyWorkFocusLighting();
        return;
    }
    lightWindow(window, until, who, std::nullopt, LightingAnimation::animated);
    // The spot is looked up after the lighting call, so that one it has created is found too, and
    // its time is only ever moved later.
    if (auto spot = scene.spot.find(window.id); spot != scene.spot.end())
        spot->second.at = std::max(spot->second.at, until);
    relayout();
}

// The flag is set first because the lighting pass run at the end of a return reads it.
void Controller::workFocusAwayChanged(bool away) {
    blackout.workFocus.away = away;
    logLine(away ? "work focus: idle, the usual black-out" : "work focus: back");
    modes().fadeBlackPanels(settings::workFocusShade.read(m_platform.defaults));
    if (away) {
        // Going idle clears the edges before the scene is laid out, and centres the kept video
        // last.
        screenEdges().reset();
        applyLitScene();
        videoDetection().centerKeptWindow();
    } else {
        // The centred video is moved back before the pass lights the work windows again.
        videoDetection().moveCenteredBack();
        applyWorkFocusLighting();
    }
}

} // namespace nokto
