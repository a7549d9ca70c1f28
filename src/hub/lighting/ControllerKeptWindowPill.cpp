// The kept-window pill on the controller: shown over the lit window under the pointer that the user did not
// choose to light, kept while the pointer is on or near it, and its two actions (black the window out this
// time, or always for its app) with the status menu's items for the same.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"

#include "common/Localization.h"
#include "common/SettingsReaders.h"
#include "scene/ScreenCoverage.h"
#include "lighting/NeverKeepApp.h"
#include "common/UncoveredPieces.h"
#include "activity/ActivityMonitor.h"
#include "settings/AppWindows.h"
#include "overlay/BlackOverlay.h"

#include <algorithm>

namespace nokto {

namespace {

bool onSomeScreen(const Rect& rect, const std::vector<ScreenInfo>& screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.frame.intersects(rect); });
}

// Falls back to the window's owner name when the process is no longer listed or its app has no
// name.
std::string appNameOf(const Workspace& workspace, const WindowInfo& window) {
    const auto app = workspace.app(window.pid);
    if (app && !app->name.empty())
        return localized(app->name, uiLanguageCode());
    return window.owner;
}

} // namespace

// Asks about the window the pill is showing now: it must still be a candidate, belong to another
// process, not be dismissed and lie on a screen. Where the pointer is does not count here;
// placeKeptWindowPill tests that.
bool Controller::pillStillWanted(const std::vector<std::pair<WindowInfo, Rect>>& candidates,
                                 const std::vector<ScreenInfo>& screens) {
    const auto window = keep.pill ? keep.pill->currentWindowID() : std::nullopt;
    if (!window)
        return false;
    const pid_t own = m_platform.workspace.ownPid();
    return std::any_of(candidates.begin(), candidates.end(), [&](const auto& c) {
        return c.first.id == *window && c.first.pid != own && !lighting.dismissedPillWindowIDs.count(c.first.id) &&
               onSomeScreen(c.second, screens);
    });
}

// Meant to be called again and again as the pointer moves or time passes. It hides the pill where
// it has no place, leaves a hovered one alone, otherwise shows it for the first fitting candidate,
// and at last lets it go after a short grace.
void Controller::placeKeptWindowPill(WallTime now) {
    if (!keep.pill)
        return;
    KeptWindowPill& pill = *keep.pill;
    LightingState& L = lighting;
    if (!effectiveShowKeptWindowPill(m_platform.defaults) || !blackOverlay().isShown() ||
        blackOverlay().seeThrough() || appWindows().customPickerShown() || blackout.screenLocked ||
        blackout.displaysAsleep) {
        pill.hide();
        return;
    }
    const Point pointer = m_platform.input.pointerLocation();
    const auto candidates = keptPillCandidates();
    const auto screens = m_platform.screens.screens();
    const bool wanted = pillStillWanted(candidates, screens);
    // The negative inset grows the frame by 10 on each side, so a pill starting at x 100 still
    // holds a pointer at x 92. Visibility is tested first because the layout is dereferenced here.
    if (pill.isVisible() && wanted && pill.currentLayout()->frame.insetBy(-10, -10).contains(pointer)) {
        pill.lastHoveredAt = now; // the pointer is on the pill or near it: leave it be
        return;
    }
    // A dismissal lasts while the pointer stays in that window. Once the pointer leaves, or the
    // window is no candidate any more, the id is forgotten and the pill may come back.
    std::erase_if(L.dismissedPillWindowIDs, [&](std::uint32_t id) {
        return std::none_of(candidates.begin(), candidates.end(),
                            [&](const auto& c) { return c.first.id == id && c.second.contains(pointer); });
    });
    const pid_t own = m_platform.workspace.ownPid();
    for (const auto& [window, rect] : candidates) {
        if (window.pid == own || !rect.contains(pointer) || L.dismissedPillWindowIDs.count(window.id) ||
            !onSomeScreen(rect, screens))
            continue;
        // Prefers the screen under the pointer. If the pointer is on none, the second search must
        // succeed, because onSomeScreen has already found a screen that meets this rectangle.
        auto screen = std::find_if(screens.begin(), screens.end(),
                                   [&](const ScreenInfo& s) { return s.frame.contains(pointer); });
        if (screen == screens.end())
            screen = std::find_if(screens.begin(), screens.end(),
                                  [&](const ScreenInfo& s) { return s.frame.intersects(rect); });
        pill.lastHoveredAt = now;
        const Controller::AliveCheck live = aliveCheck();
        // The pill holds the callbacks after this call ends, so they carry their own copy of the
        // window and ask live() before using the controller.
        const WindowInfo w = window;
        pill.show(
            w.id, appNameOf(m_platform.workspace, w), rect, screen->visibleFrame,
            [this, live, w] {
                if (live())
                    pillBlackOut(w, BlackOutScope::thisTime);
            },
            [this, live, w] {
                if (live())
                    pillBlackOut(w, BlackOutScope::always);
            },
            [this, live, id = w.id] {
                if (!live())
                    return;
                // Without this mark the next call would show the pill again, as the pointer is
                // still inside the window.
                lighting.dismissedPillWindowIDs.insert(id);
                keep.pill->hide();
            });
        return;
    }
    // A wanted pill stays for 0.35 after the last hover: last hovered at 10.0 it is still there at
    // 10.3 and goes at 10.4. One that is no longer wanted goes at once.
    if (pill.isVisible() && !(wanted && now - pill.lastHoveredAt < 0.35))
        pill.hide();
}

// The dark pieces are measured first, while the window still counts as lit. Then the window is
// suppressed, the choice is stored if it is for good, the transition starts, and the new layout
// comes last.
void Controller::pillBlackOut(const WindowInfo& window, BlackOutScope scope) {
    LightingState& L = lighting;
    if (!scene.geometrySnapshot && blackOverlay().isShown()) {
        withWindowScene([this, window, scope] { pillBlackOut(window, scope); });
        return;
    }
    if (keep.pill)
        keep.pill->hide();
    // The scene's entry has the newest bounds. If the window has gone, the one passed in serves
    // for the log, and there are no pieces and so no transition.
    const auto current = sceneWindow(window.id);
    const WindowInfo w = current ? *current : window;
    const auto screens = m_platform.screens.screens();
    const Rect frame = toScreen(w.bounds, screens.empty() ? 0 : screens.front().frame.height);
    // Only the parts of the window that really turn dark play the transition.
    const std::vector<Rect> pieces =
        current ? uncoveredPieces(transitionCovers(LitBy::kept, window.id), frame) : std::vector<Rect>{};

    // The window is suppressed by its id but its media by process, so the media mark reaches the
    // app's other windows in that process too.
    L.suppressedWindowIDs.insert(window.id);
    L.pillCursorLeaveWindowIDs.insert(window.id);
    L.suppressedMediaPIDs.insert(window.pid);
    L.pillCursorLeavePIDs.insert(window.pid);
    // The callback is moved out and its entry erased before it runs, so it may change
    // scene.closing itself without leaving this iterator dangling.
    if (const auto it = scene.closing.find(window.id); it != scene.closing.end()) {
        auto cancel = std::move(it->second);
        scene.closing.erase(it);
        if (cancel)
            cancel();
    }
    scene.spot.erase(window.id);
    L.spotGraceUntil.erase(window.id);
    if (L.active && L.active->id == window.id)
        L.active.reset();

    // The lasting choice is stored by bundle identifier. An app without one gets just the
    // suppression above, and the log says so.
    if (scope == BlackOutScope::always) {
        const auto running = m_platform.workspace.app(window.pid);
        const std::string bundle = running ? running->bundleId : std::string();
        if (!bundle.empty()) {
            neverKeepApp(m_platform.defaults, bundle);
            sceneLog("window pill: always black out " + w.owner + " (" + bundle + ")");
        } else {
            sceneLog("window pill: skipped neverKeepLitApps for " + w.owner + " #" + std::to_string(window.id) +
                     " (missing bundle identifier)");
        }
        if (keep.pins) {
            // Gathered first and toggled afterwards, because toggling changes the pins being
            // walked. These ids are all pinned, so a toggle takes them out.
            std::vector<std::uint32_t> unpin;
            for (std::uint32_t id : keep.pins->ids()) {
                bool samePid = false;
                // Another pinned window of the same process is recognised through the scene. One
                // that the scene does not hold is not matched and keeps its pin.
                if (scene.geometrySnapshot)
                    for (const WindowInfo& o : scene.geometrySnapshot->occluders)
                        samePid = samePid || (o.id == id && o.pid == window.pid);
                if (id == window.id || samePid)
                    unpin.push_back(id);
            }
            for (std::uint32_t id : unpin)
                keep.pins->toggle(id);
        }
        lighting.mediaNow = readMediaNow();
    } else {
        sceneLog("window pill: black out " + w.owner + " #" + std::to_string(window.id) + " this time");
    }
    // Comes after the suppressions, so the choice is made with them in place.
    chooseCallWindow();
    if (!pieces.empty()) {
        const WakeEffect effect = effectiveWakeEffect();
        const Seconds seconds = effectSeconds(effect, EffectLeg::goingDark);
        blackOverlay().runWindowTransition(effect, w, pieces, frame, true, seconds, [] {});
    }
    if (scene.geometryUpdating)
        scene.geometryNeedsLayout = true;
    else
        applyLitScene();
}

// Takes the first candidate of another process that lies on a screen. Unlike the pill it ignores
// the pointer and earlier dismissals.
std::optional<std::pair<WindowInfo, std::string>> Controller::keptAppName() {
    const pid_t own = m_platform.workspace.ownPid();
    const auto screens = m_platform.screens.screens();
    for (const auto& [window, rect] : keptPillCandidates())
        if (window.pid != own && onSomeScreen(rect, screens))
            return std::make_pair(window, appNameOf(m_platform.workspace, window));
    return std::nullopt;
}

// A given number means that window and no other: if neither the candidates nor the scene have it,
// nothing happens. Without a number the window named by keptAppName is taken, so the menu acts on
// the one it names.
void Controller::blackOutKeptFromMenu(std::optional<std::uint32_t> windowNumber, BlackOutScope scope) {
    if (windowNumber) {
        for (const auto& [window, rect] : keptPillCandidates())
            if (window.id == *windowNumber) {
                pillBlackOut(window, scope);
                return;
            }
        std::optional<WindowInfo> recorded;
        // The result is read right after this call, so this relies on the callback having run by
        // the time withWindowScene returns.
        withWindowScene([&] { recorded = sceneWindow(*windowNumber); });
        if (recorded)
            pillBlackOut(*recorded, scope);
        return;
    }
    if (const auto named = keptAppName())
        pillBlackOut(named->first, scope);
}

} // namespace nokto
