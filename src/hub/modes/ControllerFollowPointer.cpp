// Follow the mouse: the upkeep of the spots on every maintenance pass. In click mode the spots are kept in
// step with the window list, handed to a companion when their window goes, and renewed while pointed at or
// typed into; in hover mode the window under the pointer and the one typed into are lit as they are used.
#include "hub/Controller.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "modes/PointerPanels.h"
#include "overlay/BlackOverlay.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// What one pass reads once, at its start.
struct FollowPass {
    WallTime now = 0;
    std::vector<WindowInfo> windows; // selectable, front to back
    std::vector<ScreenInfo> covered;
    std::vector<Rect> coveredFrames;
    // Height of the first screen, needed to convert between screen and window server coordinates.
    double H = 0;
    std::int32_t own = 0;
    Point pointer;
    // The pointer in the coordinates of WindowInfo bounds, so windows can be tested without
    // converting each one.
    WindowPoint serverPointer;
    bool pointerOnBlack = false;
    bool launcherShown = false;
    bool launcherUnderPointer = false;
    bool userPresent = false;
    bool systemUI = false;
    // The front app's window if typing happened within the last second; empty while a launcher
    // panel is shown.
    std::optional<WindowInfo> typed;
};

// Returns the frontmost hit, provided the list runs front to back.
std::optional<WindowInfo> windowAt(const std::vector<WindowInfo>& windows, WindowPoint point) {
    for (const WindowInfo& w : windows)
        if (w.bounds.contains(point))
            return w;
    return std::nullopt;
}

// An event type with no age or a non-finite one doesn't count as use.
bool mouseUsedWithin(const Input& input, double seconds) {
    for (InputEventType t : {InputEventType::mouseMoved, InputEventType::leftMouseDown, InputEventType::leftMouseDragged})
        if (const auto age = input.secondsSinceLastEvent(t); age && std::isfinite(*age) && *age < seconds)
            return true;
    return false;
}

} // namespace

// Keeps existing spots in step even when not active, but then lights no newly hovered or typed
// window. Click mode finishes inside its own branch; the rest is hover mode.
void Controller::followPointer(bool active) {
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowSceneFlagged(false, [this](bool flag) { followPointer(flag); }, active);
        return;
    }
    if (!active && scene.spot.empty())
        return;

    const Defaults& d = m_platform.defaults;
    FollowPass pass;
    pass.now = m_platform.clock.now();
    pass.windows = sceneSelectableWindows();
    pass.covered = sceneCoveredScreens();
    for (const ScreenInfo& s : pass.covered)
        pass.coveredFrames.push_back(s.frame);
    pass.H = firstScreenHeight(m_platform.screens.screens());
    pass.own = m_platform.workspace.ownPid();
    pass.pointer = m_platform.input.pointerLocation();
    pass.serverPointer = toWindowServer(pass.pointer, pass.H);
    pass.pointerOnBlack = !pointOnSystemCanvas(pass.pointer) &&
                          std::any_of(pass.coveredFrames.begin(), pass.coveredFrames.end(),
                                      [&](const Rect& f) { return f.contains(pass.pointer); });
    const auto visible = sceneVisibleWindows();
    pass.launcherShown = launcherPanelShown(visible, pass.coveredFrames, pass.own, pass.H);
    pass.launcherUnderPointer =
        launcherPanelUnder(visible, pass.coveredFrames, pass.own, pass.serverPointer, pass.H).has_value();
    // The media setting takes precedence from 1 minute up: 5 gives a limit of 300 seconds, while 0
    // falls back to idleSeconds.
    const std::int64_t awake = settings::mediaAwakeMinutes.read(d);
    const double limit = awake >= 1 ? double(awake) * 60 : double(settings::idleSeconds.read(d));
    pass.userPresent = secondsSinceInput() < limit;
    pass.systemUI = screenEdges().systemUIInUse();
    const auto front = m_platform.workspace.frontmostApp();
    if (!pass.launcherShown && screenEdges().typedWithinASecond() && front)
        pass.typed = frontWindowOfProcess(front->pid, pass.windows, pass.coveredFrames, pass.H);

    bool changed = false;
    // expireSpots stands first in the condition so that it runs even when something has already
    // changed. During recovery no spot expires, and only changes made in this pass are applied.
    const auto finish = [&] {
        if (scene.sceneRecovering) {
            if (changed)
                applyLitScene();
            return;
        }
        if (expireSpots(pass.now) || changed)
            applyLitScene();
    };
    // Ends a running close at once. The callback is moved out and its entry erased before it is
    // called, so it finds no closing entry for this window.
    const auto dropSpot = [&](std::uint32_t id) {
        if (auto closing = scene.closing.find(id); closing != scene.closing.end()) {
            auto done = std::move(closing->second);
            scene.closing.erase(closing);
            if (done)
                done();
        }
        scene.spot.erase(id);
        changed = true;
    };

    if (followOnClick(d)) {
        std::optional<std::uint32_t> target;
        if (pass.pointerOnBlack && !pass.systemUI && !pass.launcherUnderPointer && pass.userPresent &&
            !pass.windows.empty())
            if (const auto w = windowAt(pass.windows, pass.serverPointer))
                target = w->id;
        // Taken before the loop changes anything, so every spot is judged by the same state.
        const bool allClosing = std::all_of(scene.spot.begin(), scene.spot.end(),
                                            [&](const auto& e) { return scene.closing.count(e.first); });
        // Iterates over a copy, as dropping, handing on and relighting spots alter the map.
        const auto spots = scene.spot;
        for (const auto& [id, entry] : spots) {
            // Both id and process must match, so an id now used by another process isn't taken for
            // the old window. Leaving the covered screens also counts as gone.
            const auto W = std::find_if(pass.windows.begin(), pass.windows.end(), [&](const WindowInfo& w) {
                return w.id == id && w.pid == entry.w.pid && windowTouchesScreens(w, pass.covered);
            });
            if (W == pass.windows.end()) {
                dropSpot(id);
                // A sheet or panel whose window went hands the spot on to the window it belonged to.
                for (const WindowInfo& R : pass.windows) {
                    if (R.layer != 0 || !modes().isCompanionWindow(entry.w, R) || !windowTouchesScreens(R, pass.covered))
                        continue;
                    // The heir starts afresh only if the pointer is on it; otherwise it inherits
                    // the old time and gains no extra life. A window that already has a spot keeps
                    // its own entry.
                    if (!scene.spot.count(R.id))
                        scene.spot[R.id] = SpotEntry{R, target == R.id ? pass.now : entry.at};
                    break;
                }
                continue;
            }
            // Typing in a companion, such as a sheet, renews the spot of the window it belongs to.
            const bool typedHit = pass.typed && (pass.typed->id == id || modes().isCompanionWindow(*pass.typed, *W));
            bool renew = false;
            // A closing spot comes back only if all spots are closing, the pointer is on it and
            // the mode is active or the mouse was used within half a second. If a click moved the
            // light from A to B, resting on A therefore doesn't revive A while B stays lit.
            if (scene.closing.count(id))
                renew = target == id && allClosing && (active || mouseUsedWithin(m_platform.input, 0.5));
            else
                renew = target == id || typedHit;
            // lightWindow is the left operand so that it is called even if changed is already
            // true.
            if (renew && W->pid != pass.own) {
                changed = lightWindow(*W, pass.now, "Follow: using clicked window", std::nullopt,
                                      LightingAnimation::none) ||
                          changed;
                continue;
            }
            if (W->bounds == entry.w.bounds && W->layer == entry.w.layer)
                continue;
            const bool moved = W->bounds != entry.w.bounds;
            // Moving or resizing a live spot renews its time. A change of layer alone, or a move
            // while closing, updates the window but keeps the old time.
            scene.spot[id] = SpotEntry{*W, moved && !scene.closing.count(id) ? pass.now : entry.at};
            changed = true;
        }
        finish();
        return;
    }

    // Hover mode: spots follow their windows, the spot under the pointer is renewed.
    const auto spots = scene.spot;
    for (const auto& [id, entry] : spots) {
        const auto W = std::find_if(pass.windows.begin(), pass.windows.end(),
                                    [&](const WindowInfo& w) { return w.id == id && w.pid == entry.w.pid; });
        if (W == pass.windows.end()) {
            dropSpot(id);
        } else if (W->bounds != entry.w.bounds) {
            // Here each change of bounds renews the time, while a change of layer alone is
            // ignored.
            scene.spot[id] = SpotEntry{*W, pass.now};
            changed = true;
        }
    }
    const bool pointerFree = pass.pointerOnBlack && !pass.systemUI && !pass.launcherUnderPointer;
    if (pointerFree && pass.userPresent) {
        const auto H = windowAt(pass.windows, pass.serverPointer);
        if (H && H->pid != pass.own) {
            // Renews only a window that already has a spot, which needs no recent mouse movement;
            // lighting a new one is left to the candidates below.
            const auto spot = scene.spot.find(H->id);
            if (spot != scene.spot.end() && spot->second.w.pid == H->pid)
                changed = lightWindow(*H, pass.now, "spotlight: using lit window", std::nullopt,
                                      LightingAnimation::none) ||
                          changed;
        }
    }
    if (scene.sceneRecovering || !active) {
        finish();
        return;
    }

    std::vector<WindowInfo> candidates;
    std::uint32_t hovered = 0;
    const bool menuUnderPointer = popUpMenuAt(scene.geometrySnapshot ? scene.geometrySnapshot->systemRecords : std::nullopt,
                                              pass.serverPointer);
    // Requires mouse use within the last second, so a window that appears under a resting pointer
    // isn't lit by it.
    if (pointerFree && !menuUnderPointer && mouseUsedWithin(m_platform.input, 1.0))
        if (const auto P = windowAt(pass.windows, pass.serverPointer); P && P->pid != pass.own) {
            candidates.push_back(*P);
            hovered = P->id;
        }
    if (pass.typed && front && front->pid != pass.own)
        candidates.push_back(*pass.typed);

    const bool stayDark = settings::videoControlsStayDark.read(d);
    // Looked up only when video controls are to stay dark; otherwise it is empty and underIsC is
    // false for each candidate.
    const std::optional<WindowInfo> litUnderPointer = stayDark ? litWindowAt(pass.pointer) : std::nullopt;
    for (const WindowInfo& C : candidates) {
        if (!windowTouchesScreens(C, pass.covered))
            continue;
        const bool isP = hovered != 0 && C.id == hovered;
        const bool underIsC = litUnderPointer && litUnderPointer->id == C.id;
        const auto& kept = lighting.kept;
        bool light = true;
        // The kept window gets a spot only when pointed at, not from typing alone. With stayDark
        // on, pointing doesn't light it either if litWindowAt already names it and keptDark is
        // empty or is this same window.
        if (kept && kept->id == C.id) {
            if (!stayDark && isP)
                light = true;
            else if (!isP)
                light = false;
            else if (underIsC && (!lighting.keptDark || lighting.keptDark->id == C.id))
                light = false;
        } else if (stayDark && isP && underIsC &&
                   std::any_of(lighting.alwaysLitNow.begin(), lighting.alwaysLitNow.end(),
                               [&](const WindowInfo& w) { return w.id == C.id; })) {
            // An always-lit window that is already lit under the pointer gets no spot, so its
            // video controls stay dark.
            light = false;
        }
        // The window list goes along only for the hovered window; one lit by typing alone is
        // passed without it.
        if (light && lightWindow(C, pass.now, "spotlight", isP ? std::optional(pass.windows) : std::nullopt,
                                 LightingAnimation::animated))
            changed = true;
    }
    finish();
}

} // namespace nokto
