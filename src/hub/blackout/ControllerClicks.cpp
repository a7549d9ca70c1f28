// What a click on the black or on a Custom cover means: a triple click always lifts the black, a double
// click only outside a running focus mode, a single click admits a window in Work Focus, moves the spot in
// Follow the mouse or reveals a vanished window in Custom mode. Screen edges, system canvases and launcher
// panels are offered the click first. Window drags over the black drive the geometry pulses.
#include "hub/Controller.h"

#include "video/VideoDetection.h"
#include "modes/Modes.h"
#include "edges/ScreenEdges.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "blackout/LauncherPanel.h"
#include "common/RectsContain.h"
#include "scene/Windows.h"
#include "accessibility/AccessibilityActions.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "settings/AppWindows.h"

#include <algorithm>

#include <cmath>

namespace nokto {

namespace {

std::string whole(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

} // namespace

// Unlike the double click, this does not ask whether a focus mode's exits are live.
void Controller::blackTripleClicked() {
    if (!isBlackShown())
        return;
    if (blackout.pendingModeRestoration)
        clearSavedWorkFocus();
    cancelEntryRetry();
    // Taking the maximum means the recorded wake time can only move forward.
    blackout.scopedActivity.explicitWakeAt = std::max(blackout.scopedActivity.explicitWakeAt, m_platform.clock.uptime());
    dismiss("triple-click on black");
}

void Controller::blackDoubleClicked() {
    if (!isBlackShown() || !focusExitsLive())
        return; // outside a focus mode the click itself counts as input
    // In these modes the double click is handled as a single click at the pointer's present
    // position, and the black stays up unless that click itself leads elsewhere.
    if (blackout.customRunning || settings::spotlight.read(m_platform.defaults) || blackout.workFocus.on) {
        blackClicked(m_platform.input.pointerLocation());
        return;
    }
    if (blackout.pendingModeRestoration)
        clearSavedWorkFocus();
    cancelEntryRetry();
    dismiss("double-click on black");
}

// Returns nothing if no window is found at the point or if the expected one is on top; otherwise
// it describes the window in between for the log. The point is first converted to window-server
// coordinates, which needs the height of the first screen.
std::optional<std::string> Controller::windowDescription(std::uint32_t expectedWindow, Point point) {
    const double height = firstScreenHeight(m_platform.screens.screens());
    const auto top = m_platform.windowList.windowNumberAt(toWindowServer(point, height), 0);
    if (!top || *top == expectedWindow)
        return std::nullopt;
    const Value records = m_platform.windowList.windowRecord(*top);
    const Value::Array* list = records.asArray();
    // The window can be missing from the list by the time its record is read, so its number alone
    // is reported.
    if (!list || list->empty() || !list->front().asObject())
        return "window #" + std::to_string(*top) + ", not listed";
    const Value& r = list->front();
    const auto pid = r[WindowKeys::ownerPid].asInteger();
    const auto owner = r[WindowKeys::ownerName].asString();
    const auto layer = r[WindowKeys::layer].asInteger();
    const auto bounds = Windows::recordBounds(r);
    std::string who = pid && *pid == m_platform.workspace.ownPid() ? std::string("our window")
                                                                     : owner.value_or("?") + "'s window";
    return who + " #" + std::to_string(*top) + " layer " + (layer ? std::to_string(*layer) : std::string("?")) + " " +
           (bounds ? whole(bounds->width) + "x" + whole(bounds->height) : std::string("?"));
}

// The click is handled by elimination: edges, Dock hold and system canvas come first, then video
// controls and launcher panels, then Custom mode, and last the spotlight or Work Focus. Whoever
// takes it ends the handling. Without a snapshot the method runs itself again inside a window
// scene, because the steps below read the scene's windows.
void Controller::blackClicked(Point point) {
    if (!scene.geometrySnapshot) {
        withWindowScene([&] { blackClicked(point); });
        return;
    }
    const WallTime now = m_platform.clock.now();

    // A click inside a lit hole should never reach the black: log it as a defect.
    const std::vector<Lit> parts = litsOf(litParts());
    // Id 0 stands for no particular window here, so such a part never counts as closing.
    auto isClosing = [&](const Lit& part) {
        const std::uint32_t id = part.window.id;
        return id != 0 && (isSceneEffectClosing({SceneEffectKind::spot, id}) ||
                           isSceneEffectClosing({SceneEffectKind::custom, id}) ||
                           isSceneEffectClosing({SceneEffectKind::news, id}));
    };
    const bool inClosing = std::any_of(parts.begin(), parts.end(), [&](const Lit& p) {
        return isClosing(p) && p.hole.contains(point);
    });
    // A hole that is closing may already be black under the pointer, so a click there proves no
    // defect and the whole check is skipped.
    if (!inClosing) {
        for (const Lit& part : parts) {
            // The 2-point inset leaves out clicks on the rim: a hole from x = 50 to 150 is tested
            // only from 52 to 148. Just the first hole that matches is examined.
            if (isClosing(part) || !part.hole.insetBy(2, 2).contains(point))
                continue;
            if (const auto d = windowDescription(part.window.id, point)) {
                const Rect& r = part.hole;
                logLine("DEFECT: a click inside a lit hole (" + whole(r.x) + "," + whole(r.y) + " " + whole(r.width) +
                        "x" + whole(r.height) + ") reached our black: " + *d);
            }
            break;
        }
    }

    screenEdges().revealEdgeAtPointer(now);
    // The order matters, as each call runs only if the ones before it did not claim the click.
    if (screenEdges().updateDockHold(point) || screenEdges().refreshState(now, point) ||
        pointOnSystemCanvas(point))
        return;

    const bool live = focusExitsLive();
    // In Custom mode the video controls are not asked, but launcher panels still are.
    bool panelOrPlayer = !blackout.customRunning && modes().noteVideoControlClick(point);
    if (!panelOrPlayer) {
        const std::vector<Rect> covered = sceneCoveredFrames();
        const double height = firstScreenHeight(m_platform.screens.screens());
        panelOrPlayer = launcherPanelAt(sceneVisibleWindows(), covered, m_platform.workspace.ownPid(), point, height)
                            .has_value();
    }
    // A click on a panel or player is not meant for the black; while the exits are live, the spots
    // are held so that using it does not cost the user the lit windows.
    if (panelOrPlayer) {
        if (live)
            holdSpots(now);
        return;
    }

    if (blackout.customRunning) {
        customCoverClicked(point);
        return;
    }
    if (!isBlackShown())
        return;
    const Defaults& d = m_platform.defaults;
    if (!blackout.workFocus.on) {
        // Follow the mouse moves the spot only if it is set to follow on click. Otherwise a live
        // focus mode gets just the lit-window and browser-bar handling, and with no live exits
        // nothing is done here.
        if (live && settings::spotlight.read(d) && followOnClick(d)) {
            modes().clickHitsLitWindow(point);
            modes().trackPointer(point, "Follow: clicked window");
            modes().raiseClickedWindow(point);
            videoDetection().handleBrowserBarClick(point);
        } else if (live) {
            modes().clickHitsLitWindow(point);
            videoDetection().handleBrowserBarClick(point);
        }
        return;
    }
    if (blackout.workFocus.away)
        return;

    // Work Focus admits the clicked window.
    const std::vector<ScreenInfo> covered = sceneCoveredScreens();
    if (std::none_of(covered.begin(), covered.end(), [&](const ScreenInfo& s) { return s.frame.contains(point); }))
        return;
    const double height = firstScreenHeight(m_platform.screens.screens());
    const WindowPoint serverPoint = toWindowServer(point, height);
    std::optional<WindowInfo> hit;
    // The first match in the scene's order decides. If it belongs to this program, the click ends
    // below instead of reaching a window further down the list.
    for (const WindowInfo& w : sceneWindows())
        if (w.bounds.contains(serverPoint) && windowTouchesScreens(w, covered)) {
            hit = w;
            break;
        }
    if (!hit || hit->pid == m_platform.workspace.ownPid())
        return;
    bool litChanged = false;
    // The kept media window is lit directly, while another window is added to those Work Focus
    // remembers; applyWorkFocusLighting at the end brings the lighting up to date for both.
    const auto kept = lighting.kept;
    if (kept && kept->id == hit->id)
        litChanged = lightWindow(*hit, now, "work focus: video window", std::nullopt, LightingAnimation::animated);
    else
        blackout.workFocus.remember(hit->id);
    // A failed raise is only logged: the app is activated and the window admitted either way.
    if (!accessibility().raiseWindow(*hit, RaiseKind::windowOnly))
        logLine("work focus: click on " + hit->owner +
                ", no Accessibility window; activating app and admitting window");
    m_platform.workspace.activate(hit->pid);
    logLine("work focus: click on the black over " + hit->owner + ": brought to the front");
    if (litChanged)
        applyLitScene();
    modes().applyWorkFocusLighting();
}

// These are the claims customCoverClicked and blackClicked also respect. The canvas test comes
// first, so the two edge calls, which may update their own state, are not made for a point on a
// canvas.
bool Controller::customCoverCanClick(Point point) {
    const WallTime now = m_platform.clock.now();
    return !pointOnSystemCanvas(point) && !screenEdges().updateDockHold(point) &&
           !screenEdges().refreshState(now, point);
}

// This is reached from blackClicked and from the double click, so it checks the mode, the black
// and the exits itself.
void Controller::customCoverClicked(Point point) {
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([&] { customCoverClicked(point); });
        return;
    }
    const WallTime now = m_platform.clock.now();
    screenEdges().revealEdgeAtPointer(now);
    if (!blackout.customRunning || !isBlackShown() || !focusExitsLive() || blackOverlay().seeThrough() ||
        appWindows().customPickerShown())
        return;
    if (screenEdges().updateDockHold(point) || pointOnSystemCanvas(point))
        return;
    const std::vector<ScreenInfo> covered = sceneCoveredScreens();
    if (std::none_of(covered.begin(), covered.end(), [&](const ScreenInfo& s) { return s.frame.contains(point); }))
        return;
    // The actions are refreshed before the lookup, so that the click is judged against the current
    // marks and not those of the last pass.
    modes().refreshCustomActions();
    const auto target = modes().customWindowAt(point);
    if (!target || !target->second)
        return; // only a vanished window is revealed
    // customAway is lowered before the reveal, the drag tracking then gets the clicked window with
    // the same time, and the scene is applied last so that one pass shows all of it.
    blackout.customAway = false;
    modes().revealCustomWindow(now, false);
    modes().updateCustomRevealDrag(target->first, now);
    applyLitScene();
}

// A running Custom mode treats this as a single click, so it reveals a window instead of lifting
// the black. Elsewhere the black is dismissed without asking for live exits.
void Controller::customCoverDoubleClicked() {
    if (!isBlackShown())
        return;
    if (blackout.customRunning) {
        const Point p = m_platform.input.pointerLocation();
        if (customCoverCanClick(p))
            customCoverClicked(p);
        return;
    }
    if (blackout.pendingModeRestoration)
        clearSavedWorkFocus();
    cancelEntryRetry();
    dismiss("double-click on vanished window");
}

// The two flags act at different points: force is handed to the reveal step, while alwaysRelay
// skips the comparison at the end and lays the scene again even if nothing changed.
void Controller::refreshCustomCovers(bool alwaysRelay, bool force) {
    if (!scene.geometrySnapshot && isBlackShown()) {
        sceneTransaction(false, true, false, [&] { refreshCustomCovers(alwaysRelay, force); });
        return;
    }
    if (!blackout.customRunning || !isBlackShown())
        return;
    auto custom = [&] { return customScene(); };
    // Both states must be read before the refresh and the reveal, which may change them; read
    // later, they would match the new ones and the re-lay would be missed.
    const CustomScene before = custom();
    const std::vector<Rect> coversBefore = customCoverRects();
    modes().refreshCustomActions();
    modes().revealCustomWindow(m_platform.clock.now(), force);
    const std::vector<Rect> rects = customCoverRects();
    const CustomScene after = custom();
    // The windows are compared in order by id and bounds. Because both ends are given, lists of
    // different length count as different without reading past the shorter one.
    const bool sameWindows = std::equal(before.windows.begin(), before.windows.end(), after.windows.begin(),
                                        after.windows.end(), [](const WindowInfo& a, const WindowInfo& b) {
                                            return a.id == b.id && a.bounds == b.bounds;
                                        });
    // Nothing moved, nothing was marked and the covers stay: nothing to re-lay.
    if (!alwaysRelay && sameWindows && before.actions == after.actions && rects == coversBefore)
        return;
    applyLitScene();
}

void Controller::trackWindowDrag(const InputEvent& event) {
    if (!isBlackShown() || blackOverlay().seeThrough() || blackout.screenLocked || blackout.displaysAsleep)
        return;
    // Letting go ends the drag: the hover targets are cleared every time, but geometry gets its
    // closing touch only if a window was really being moved.
    if (event.type == InputEventType::leftMouseUp) {
        clearDragHoverTargets();
        if (modes().windowDragMoveActive())
            touchGeometry(false);
        return;
    }
    if (screenEdges().activeCaptureOverlay())
        return;
    // In a scoped black-out, drags outside the covered frames are ignored.
    if (blackout.scoped && !rectsContain(blackout.coveredFrames, m_platform.input.pointerLocation()))
        return;
    // While the motion link is running, a flag is enough for it to notice the drag, so no further
    // touch is made.
    if (scene.geometryMotion.link()) {
        scene.geometryTouch = true;
        return;
    }
    const Seconds t = m_platform.clock.uptime();
    // Drag events are thinned to one touch per 16 ms: after one at 10.000 s, an event at 10.010 is
    // dropped and one at 10.017 passes.
    if (t - blackout.lastDragDriveAt >= 0.016) {
        blackout.lastDragDriveAt = t;
        touchGeometry(true);
    }
}

} // namespace nokto
