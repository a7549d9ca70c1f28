// Window drags and pointer motion over the black: on every display-paced pulse, whether the geometry still
// moves, whether a large window is being dragged (and at which rate the pulses follow it), and a drag of
// content resting on a dark window handed to the drag-target rule.
#include "hub/Controller.h"

#include "common/RectsContain.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"

#include <cmath>

namespace nokto {

namespace {

// A change smaller than this on every side counts as standing still: x going from 100 to 101 is no
// move, from 100 to 101.5 it is one.
constexpr double dragMoveThreshold = 1.5;

// A window missing from the table has nothing to compare with and counts as unmoved, so one that
// has just appeared is not taken for a drag. One changed side is enough, so a resize counts like a
// move.
bool movedFrom(const std::map<std::uint32_t, WindowRect>& table, const WindowInfo& w) {
    const auto it = table.find(w.id);
    if (it == table.end())
        return false;
    const WindowRect& a = it->second;
    const WindowRect& b = w.bounds;
    return std::fabs(a.x - b.x) >= dragMoveThreshold || std::fabs(a.y - b.y) >= dragMoveThreshold ||
           std::fabs(a.width - b.width) >= dragMoveThreshold || std::fabs(a.height - b.height) >= dragMoveThreshold;
}

} // namespace

// Pushes the end of the moving period to 0.2 s ahead whenever something suggests that windows may
// be moving. Button times are kept in wall time, the moving period in uptime; the two must not be
// mixed.
void Controller::pointerMotionTick(WallTime now) {
    const Point pointer = m_platform.input.pointerLocation();
    const bool buttons = modes().leftMouseDown();
    if (!buttons)
        follow.mouseButtonHeldSince.reset();
    else if (!follow.mouseButtonHeldSince)
        follow.mouseButtonHeldSince = now;
    // Compared before the stored pointer is overwritten on the next line; the other way round no
    // motion would ever be seen.
    const bool moved = pointer.x != scene.geometryPointer.x || pointer.y != scene.geometryPointer.y;
    scene.geometryPointer = pointer;
    if (screenEdges().activeCaptureOverlay()) {
        // Minus infinity ends the moving period at once, and the maximum taken at the end of this
        // method starts afresh from it on a later pulse.
        scene.geometryMovingUntil = -std::numeric_limits<double>::infinity();
        geometryMotion().stop();
        return;
    }
    const Defaults& d = m_platform.defaults;
    const bool followClickMode = focusExitsLive() && !blackout.customRunning && !blackout.workFocus.on &&
                                 settings::spotlight.read(d) && followOnClick(d);
    const bool relevant = buttons || !blackout.scoped || rectsContain(blackout.coveredFrames, pointer);
    const Seconds uptime = m_platform.clock.uptime();

    bool extend = false;
    if (followClickMode) {
        // Lit screenshot regions do not count as activity, except those of a screenshot being
        // dragged.
        const auto edgeActivity = [&] {
            for (const LitEdgeRegion& r : screenEdges().litRegions())
                if (r.key.rfind("screenshot:", 0) != 0 || r.key.rfind("screenshot:drag:", 0) == 0)
                    return true;
            if (screenEdges().systemUIInUse() || pointOnSystemCanvas(pointer))
                return true;
            // A band 48 deep along the inside of each covered screen's border, plus 1 outside it:
            // on a screen 1000 wide, a pointer at x 40 is in it, one in the middle is not.
            for (const ScreenInfo& s : sceneCoveredScreens())
                if (s.frame.insetBy(-1, -1).contains(pointer) && !s.frame.insetBy(48, 48).contains(pointer))
                    return true;
            return false;
        };
        // In the follow mode a press extends the period for its first 0.35 s; a longer one needs a
        // detected window drag, moving geometry or activity at an edge.
        const bool heldRecently = !follow.mouseButtonHeldSince || now - *follow.mouseButtonHeldSince <= 0.35;
        const bool captureSeen = screenEdges().captureToolOpen() && !blackout.captureToolSeen.empty();
        extend = lighting.windowDragMoveActive || uptime < scene.windowGeometryMovingUntil || edgeActivity() ||
                 (buttons && relevant && !captureSeen && heldRecently);
    } else {
        extend = (buttons || moved) && relevant;
    }
    if (extend)
        scene.geometryMovingUntil = std::max(scene.geometryMovingUntil, uptime + 0.2);
}

// Finds the dragged window by comparing bounds between pulses. The first candidate in scene order
// that moved wins, and without a scene the drag state stays as it is.
void Controller::updateWindowDrag() {
    LightingState& L = lighting;
    // Bounds remembered from an earlier session would make windows that moved in between look
    // dragged.
    if (follow.windowDragSession != blackout.session) {
        follow.windowDragSession = blackout.session;
        L.windowDragMoveActive = false;
        L.windowDragTargetID.reset();
        follow.windowDragStartBounds.clear();
        follow.windowDragLastBounds.clear();
        L.dragHoverTarget.reset();
    }
    if (!scene.geometrySnapshot)
        return;
    const std::int32_t own = m_platform.workspace.ownPid();
    // The held scene is never changed, and holding it keeps its windows alive: they are pointed at, not copied.
    const std::shared_ptr<const Windows::Snapshot> held = scene.geometrySnapshot;
    std::vector<const WindowInfo*> candidates;
    candidates.reserve(held->windows.size());
    for (const WindowInfo& w : held->windows)
        if (w.layer == 0 && w.pid != own && w.owner != "Screenshot" && w.bounds.width >= 260 && w.bounds.height >= 160)
            candidates.push_back(&w);
    std::map<std::uint32_t, WindowRect> bounds;
    for (const WindowInfo* w : candidates)
        bounds.emplace(w->id, w->bounds);

    if (modes().leftMouseDown()) {
        // Taken on the first pulse that finds candidates with the button down, and kept until
        // release.
        if (follow.windowDragStartBounds.empty())
            follow.windowDragStartBounds = bounds;
        for (const WindowInfo* candidate : candidates) {
            const WindowInfo& w = *candidate;
            // The comparison with the start keeps a paused drag going: pressed at x 100, now
            // resting at 140, the last pulse shows no change but the start shows 40.
            if (!movedFrom(follow.windowDragLastBounds, w) && !movedFrom(follow.windowDragStartBounds, w))
                continue;
            const bool wasActive = L.windowDragMoveActive;
            const auto oldTarget = L.windowDragTargetID;
            L.windowDragMoveActive = true;
            L.windowDragTargetID = w.id;
            L.dragHoverTarget.reset();
            // Layout is requested when a drag begins or passes to another window, not on each
            // pulse of the same drag.
            if (!wasActive || !oldTarget || *oldTarget != w.id)
                scene.geometryNeedsLayout = true;
            break;
        }
    } else {
        // Releasing the button is what ends a drag; a pulse without movement leaves it active.
        if (L.windowDragMoveActive)
            scene.geometryNeedsLayout = true;
        L.windowDragMoveActive = false;
        L.windowDragTargetID.reset();
        follow.windowDragStartBounds.clear();
    }
    // Stored last, since the loop above needs the previous pulse's bounds, and also with the
    // button up, so that the first pulse of a press has something to compare with.
    follow.windowDragLastBounds = std::move(bounds);
}

// A negative rate or one of 120 and above qualifies; 0 and 119 do not.
bool Controller::highRateWindowDrag() {
    const std::int64_t rate = settings::frameRate.read(m_platform.defaults);
    return lighting.windowDragMoveActive && (rate < 0 || rate > 119);
}

void Controller::updateDragHoverTarget(WallTime now) {
    LightingState& L = lighting;
    const bool button = modes().leftMouseDown();
    const auto age = m_platform.input.secondsSinceLastEvent(InputEventType::leftMouseDragged);
    // A missing or non-finite age becomes infinity, so it reads as no recent drag.
    const double dragAge = age && std::isfinite(*age) ? *age : std::numeric_limits<double>::infinity();
    // A drag must have sent an event within 0.4 s to begin a target, but one already being timed
    // survives a longer pause, as when the pointer rests on a window.
    const bool quiet = dragAge >= 0.4 && !L.dragHoverTarget;
    if (!focusExitsLive() || !button || quiet || blackout.workFocus.on) {
        L.dragHoverTarget.reset();
        return;
    }
    const Defaults& d = m_platform.defaults;
    // Done before the window-drag check below, so the spots are also held while a whole window is
    // being dragged.
    if (!blackout.customRunning && settings::spotlight.read(d))
        holdSpots(now);
    if (L.windowDragMoveActive || screenEdges().activeCaptureOverlay()) {
        L.dragHoverTarget.reset();
        return;
    }
    const bool followDrag = !blackout.customRunning && settings::spotlight.read(d) && followOnClick(d);
    const bool reveal =
        blackout.customRunning && !blackout.customAway && settings::customTrigger.read(d) == "click";
    const Point pointer = m_platform.input.pointerLocation();
    const auto covered = sceneCoveredScreens();
    if ((followDrag || reveal) && !screenEdges().systemUIInUse() && !screenEdges().updateDockHold(pointer) &&
        !pointOnSystemCanvas(pointer) &&
        std::any_of(covered.begin(), covered.end(), [&](const ScreenInfo& s) { return s.frame.contains(pointer); })) {
        // The return after this keeps the target that the rule may have stored; falling through
        // would reset it on every pulse.
        sceneTransaction(false, true, false, [&] {
            followDragTarget(followDrag ? DragScope::follow : DragScope::custom, now, pointer, dragAge);
        });
        return;
    }
    L.dragHoverTarget.reset();
}

} // namespace nokto
