// What the scene engine answers about the held window scene: its windows, the visible and selectable ones,
// the program's own occluders, one window by number, and the filter that sets aside transparent windows laid
// over a whole screen (probed by hit-testing a few points of each).
#include "hub/Controller.h"

#include "common/TextFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace nokto {

namespace {

// Fractions of a window's width and height, from its bottom-left corner, where the overlay test probes.
constexpr std::array<std::pair<double, double>, 5> overlaySamples{
    {{0.15, 0.15}, {0.85, 0.15}, {0.5, 0.5}, {0.15, 0.85}, {0.85, 0.85}}};

bool coversAnyScreen(const Rect& frame, const std::vector<Rect>& screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const Rect& s) { return Windows::coversScreen(frame, s); });
}

} // namespace

bool Controller::isIgnoredWindow(std::uint32_t id) const {
    return scene.ignoredHUDWindowIDs.count(id) || scene.pendingHUDCheckIDs.count(id) || scene.screenOverlayIDs.count(id);
}

// Reads the snapshot's `windows` list, while the queries below read `occluders`. An empty answer
// can mean that no snapshot is held as well as that nothing passed the filter.
std::vector<WindowInfo> Controller::sceneWindows() const {
    std::vector<WindowInfo> out;
    if (!scene.geometrySnapshot)
        return out;
    out.reserve(scene.geometrySnapshot->windows.size());
    for (const WindowInfo& w : scene.geometrySnapshot->windows)
        if (w.owner != "WindowManager" && w.owner != "universalAccessAuthWarn" && w.owner != "CursorUIViewService" &&
            !isIgnoredWindow(w.id))
            out.push_back(w);
    return out;
}

// Unlike sceneWindows this lets `universalAccessAuthWarn` through, so sceneSelectableWindows has
// to reject that owner itself.
bool Controller::isVisibleSceneWindow(const WindowInfo& w) const {
    return w.owner != "WindowManager" && w.owner != "CursorUIViewService" && !isIgnoredWindow(w.id);
}

std::vector<WindowInfo> Controller::sceneVisibleWindows() const {
    std::vector<WindowInfo> out;
    if (!scene.geometrySnapshot)
        return out;
    out.reserve(scene.geometrySnapshot->occluders.size());
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (isVisibleSceneWindow(w))
            out.push_back(w);
    return out;
}

// Works in two passes over the same list: the first finds which processes have a large window on
// layer 0, the second uses that to judge the small ones. One pass would not do, since a palette
// can come before its large window.
std::vector<WindowInfo> Controller::sceneSelectableWindows() const {
    std::vector<WindowInfo> out;
    if (!scene.geometrySnapshot)
        return out;
    out.reserve(scene.geometrySnapshot->occluders.size());
    const auto large = [](const WindowInfo& w) { return w.bounds.width >= 120 && w.bounds.height >= 90; };
    std::unordered_set<std::int32_t> withLargeWindow;
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (isVisibleSceneWindow(w) && w.layer == 0 && large(w))
            withLargeWindow.insert(w.pid);
    // Windows of the screenshot tool, and of apps blacked out from the pill, are no choice of the pointer.
    const auto listed = [](const auto& pids, std::int32_t pid) {
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    const auto& capture = blackout.captureToolPIDs;
    const auto& pill = lighting.pillCursorLeavePIDs;
    for (const WindowInfo& w : scene.geometrySnapshot->occluders) {
        if (!isVisibleSceneWindow(w) || w.owner == "Dock" || listed(capture, w.pid) || listed(pill, w.pid))
            continue;
        // A side under 24 rules a window out even when its process has nothing larger: 300 by 20
        // is dropped, while 100 by 60 is listed if the process has no large window.
        if (w.bounds.width < 24 || w.bounds.height < 24 || w.owner == "WindowManager" ||
            w.owner == "universalAccessAuthWarn")
            continue;
        // A palette of an app with a large window is no choice of its own.
        if (large(w) || !withLargeWindow.count(w.pid))
            out.push_back(w);
    }
    return out;
}

std::vector<WindowInfo> Controller::sceneOwnOccluders() const {
    std::vector<WindowInfo> out;
    if (!scene.geometrySnapshot)
        return out;
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (w.pid == ownPid || scene.ownWindowNumbers.count(w.id))
            out.push_back(w);
    return out;
}

// Searches the unfiltered occluders, so an ignored window is still found by number. No held
// snapshot and a window that is gone both give nullopt, and callers cannot tell them apart.
std::optional<WindowInfo> Controller::sceneWindow(std::uint32_t id) const {
    if (!scene.geometrySnapshot)
        return std::nullopt;
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (w.id == id)
            return w;
    return std::nullopt;
}

std::vector<Rect> Controller::toScreenRects(const std::vector<WindowRect>& rects) const {
    const double height = firstScreenHeight(m_platform.screens.screens());
    std::vector<Rect> out;
    out.reserve(rects.size());
    for (const WindowRect& r : rects)
        out.push_back(toScreen(r, height));
    return out;
}

// sceneTransaction calls this as soon as a fresh snapshot is held, before the maintenance pass and
// the body, so their queries already leave out the overlays found.
void Controller::filterSceneOverlays(const Windows::Snapshot& snapshot) {
    const auto screens = m_platform.screens.screens();
    if (screens.empty())
        return;
    std::vector<Rect> frames;
    frames.reserve(screens.size());
    for (const ScreenInfo& s : screens)
        frames.push_back(s.frame);
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    std::unordered_set<std::uint32_t> own = scene.ownWindowNumbers;
    std::vector<std::uint32_t> order;
    order.reserve(snapshot.stack ? snapshot.stack->entries.size() : snapshot.occluders.size());
    // The order must run from front to back, since findScreenOverlays takes whatever stands before
    // a window as lying in front of it. The full stack is preferred; the occluders stand in when
    // there is none.
    if (snapshot.stack) {
        for (const WindowStackEntry& e : snapshot.stack->entries) {
            if (e.pid == ownPid)
                own.insert(e.id);
            order.push_back(e.id);
        }
    } else {
        for (const WindowInfo& w : snapshot.occluders) {
            if (w.pid == ownPid)
                own.insert(w.id);
            order.push_back(w.id);
        }
    }
    const auto newly = findScreenOverlays(snapshot.occluders, order, own, ownPid, frames, m_platform.clock.uptime());
    for (const WindowInfo& w : newly) {
        sceneLog("transparent screen overlay ignored: " + w.owner + " #" + std::to_string(w.id) + " layer " +
                 std::to_string(w.layer) + " " + rectText(w.bounds));
        if (!scene.spot.count(w.id))
            continue;
        // A spot on a window that turned out to be a see-through overlay ends without its effect.
        auto closingIt = scene.closing.find(w.id);
        if (closingIt != scene.closing.end()) {
            // The callback is taken out and its entry erased before the call, so a callback that
            // changes `scene.closing` cannot spoil the iterator.
            auto cancel = std::move(closingIt->second);
            scene.closing.erase(closingIt);
            if (cancel)
                cancel();
        }
        scene.spot.erase(w.id);
    }
}

// Judges a candidate by hit tests: hit at two of the five points it is solid, hit at one or none
// it is an overlay. The verdicts go to `screenOverlayIDs`; the return value holds only the windows
// this call added to it.
std::vector<WindowInfo> Controller::findScreenOverlays(const std::vector<WindowInfo>& occluders,
                                                       const std::vector<std::uint32_t>& givenOrder,
                                                       const std::unordered_set<std::uint32_t>& ownIDs,
                                                       std::int32_t ownPid, const std::vector<Rect>& screens,
                                                       Seconds now) {
    std::vector<WindowInfo> added;
    if (occluders.empty())
        return added;
    std::vector<std::uint32_t> order = givenOrder;
    if (order.empty())
        for (const WindowInfo& w : occluders)
            order.push_back(w.id);
    const double height = firstScreenHeight(m_platform.screens.screens());

    for (const WindowInfo& w : occluders) {
        // Layer 0 and below are never probed, so an ordinary window filling the screen cannot be
        // taken for an overlay.
        if (w.pid == ownPid || w.layer < 1)
            continue;
        const Rect frame = toScreen(w.bounds, height);
        if (!coversAnyScreen(frame, screens)) {
            scene.screenOverlayIDs.erase(w.id);
            continue;
        }
        auto seen = scene.screenOverlaySeen.find(w.id);
        // A verdict is reused for less than a second while bounds and layer stay the same. A reuse
        // does not renew the time: judged at 10.0, a window is skipped at 10.6 and probed again at
        // 11.0.
        if (seen != scene.screenOverlaySeen.end() && seen->second.bounds == w.bounds && seen->second.layer == w.layer &&
            now - seen->second.time < 1)
            continue;

        // The probe may pass through the program's own windows and whatever lies in front of this
        // one; otherwise a window on top would hide the answer for the one being judged.
        std::unordered_set<std::uint32_t> passable = ownIDs;
        for (std::uint32_t n : order) {
            if (n == w.id)
                break;
            passable.insert(n);
        }
        int hits = 0;
        bool solid = false;
        bool unanswered = false;
        for (const auto& [fx, fy] : overlaySamples) {
            const Point screenPoint{frame.x + fx * frame.width, frame.y + fy * frame.height};
            const WindowPoint p = toWindowServer(screenPoint, height);
            std::uint32_t below = 0;
            int skips = 0;
            bool hit = false;
            // Goes down through the stack at one point: each passable window found becomes the new
            // `below`, and the next question asks beneath it. The first window that is not
            // passable decides. Finding nothing, making no progress or meeting a sixteenth
            // passable window counts as a miss.
            while (true) {
                const auto found = m_platform.windowList.windowNumberAt(p, below);
                if (!found) {
                    unanswered = true;
                    break;
                }
                if (*found == 0 || *found == below)
                    break;
                if (passable.count(*found)) {
                    if (++skips >= 16)
                        break;
                    below = *found;
                    continue;
                }
                hit = *found == w.id;
                break;
            }
            if (unanswered)
                break;
            if (hit) {
                // One hit is tolerated. With hits at the first and third points, `hits` goes to 1,
                // then `solid` is set and the last two points are not asked.
                if (hits == 1) {
                    solid = true;
                    break;
                }
                hits = 1;
            }
        }
        // A desktop that cannot hit-test gives no verdict: the window keeps counting as a window.
        if (unanswered)
            continue;
        // Reached only with a full answer, so a window left without a verdict is probed again on
        // the next read instead of waiting out the second.
        scene.screenOverlaySeen[w.id] = {w.bounds, w.layer, now};
        if (solid)
            scene.screenOverlayIDs.erase(w.id);
        else if (scene.screenOverlayIDs.insert(w.id).second)
            added.push_back(w);
    }
    return added;
}

} // namespace nokto
