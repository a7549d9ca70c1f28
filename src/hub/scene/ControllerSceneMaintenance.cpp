// The maintenance pass over the held window scene: notices moving windows, keeps the geometry stamps and
// caches of window numbers current, follows the running mode's lit windows, keeps the kept window and its
// video, and watches its own timing against one 60 Hz frame.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/CoveredScreens.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cstdio>

namespace nokto {

namespace {

std::unordered_set<std::uint32_t> windowNumbersOf(const std::vector<WindowInfo>& windows) {
    std::unordered_set<std::uint32_t> numbers;
    for (const WindowInfo& w : windows)
        numbers.insert(w.id);
    return numbers;
}

} // namespace

std::vector<ScreenInfo> Controller::sceneCoveredScreens() const {
    return scene.coveredScreensMemo.covered(m_platform.defaults, m_platform.screens);
}

std::vector<Rect> Controller::sceneCoveredFrames() const {
    std::vector<Rect> frames;
    for (const ScreenInfo& s : sceneCoveredScreens())
        frames.push_back(s.frame);
    return frames;
}

bool Controller::windowTouchesScreens(const WindowInfo& window, const std::vector<ScreenInfo>& screens) const {
    const Rect frame = toScreen(window.bounds, firstScreenHeight(m_platform.screens.screens()));
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.frame.intersects(frame); });
}

void Controller::pruneWindowIDCaches(const std::unordered_set<std::uint32_t>& live) {
    if (live.empty())
        return;
    const auto keep = [&](std::unordered_set<std::uint32_t>& set) {
        std::erase_if(set, [&](std::uint32_t id) { return !live.count(id); });
    };
    keep(scene.ignoredHUDWindowIDs);
    keep(scene.pendingHUDCheckIDs);
    keep(scene.screenOverlayIDs);
    std::erase_if(scene.screenOverlaySeen, [&](const auto& e) { return !live.count(e.first); });
    modes().pruneWindowCaches(live); // the companion rule's memory
}

void Controller::resetGeometryStats() {
    scene.geometryPreviousBounds.clear();
    scene.geometryStampedFrom.reset();
    zeroGeometryCounters();
    scene.geometryReportAt.reset();
}

void Controller::zeroGeometryCounters() {
    scene.geometryFrames = 0;
    scene.geometryTotal = 0;
    scene.geometryWorst = 0;
    scene.geometrySamples = 0;
    scene.geometrySampleTotal = 0;
    scene.geometrySampleWorst = 0;
}

bool Controller::isTokenCurrent(const WindowGeometryRevision::Token& token) {
    const auto window = sceneWindow(token.id);
    if (!window)
        return false;
    return scene.geometryRevision.stamp(window->id, window->pid, window->bounds) == token;
}

void Controller::maintainScene(bool force, bool recovering) {
    if (!scene.geometrySnapshot) {
        if (blackOverlay().isShown())
            sceneTransaction(false, false, false, [&] { maintainScene(force, recovering); });
        return;
    }
    if (!blackOverlay().isShown() || scene.geometryUpdating)
        return;
    if (!recovering && (blackOverlay().seeThrough() || blackout.displaysAsleep || blackout.screenLocked))
        return;

    const Seconds now = m_platform.clock.uptime();
    const WallTime wallNow = m_platform.clock.now();
    scene.sceneMaintained = true;
    scene.geometryUpdating = true;
    // Callees may re-enter the scene; the snapshot is never changed, and holding it keeps the occluders alive.
    const std::shared_ptr<const Windows::Snapshot> held = scene.geometrySnapshot;
    const std::vector<WindowInfo>& occluders = held->occluders;

    if (scene.tick % 40 == 0)
        pruneWindowIDCaches(windowNumbersOf(occluders));
    // Over the scene of the last pass, with every window where it stood, nothing moves.
    if (!(sameSceneAsLastStamp(held) && scene.geometryStampedStill))
        noteMovingWindows(occluders, now);
    restampGeometry(held);
    screenEdges().revealEdgeAtPointer(wallNow);
    if (focusExitsLive())
        maintainModeLighting(force, occluders);
    maintainLitWindows(wallNow);

    scene.geometryUpdating = false;
    if (scene.geometryNeedsLayout) {
        scene.geometryNeedsLayout = false;
        applyLitScene();
    }
    reportGeometryTiming(now);
}

void Controller::noteMovingWindows(const std::vector<WindowInfo>& occluders, Seconds now) {
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    const auto isOwn = [&](const WindowInfo& w) { return w.pid == ownPid || scene.ownWindowNumbers.count(w.id) > 0; };
    const auto moved = [&](const WindowInfo& w) {
        auto prev = scene.geometryPreviousBounds.find(w.id);
        return prev != scene.geometryPreviousBounds.end() && !(prev->second.bounds == w.bounds);
    };
    std::optional<std::vector<ScreenInfo>> covered; // read once a window moved
    const bool moving = std::any_of(occluders.begin(), occluders.end(), [&](const WindowInfo& w) {
        if (!moved(w) || w.owner == "Screenshot" || w.layer >= 24)
            return false;
        if (!covered)
            covered = sceneCoveredScreens();
        return windowTouchesScreens(w, *covered);
    });
    if (!moving)
        return;
    // Under a black that no move can light, nothing follows the moving windows: no pulses run for them.
    if (!movesUnderBlackLightNothing()) {
        scene.windowGeometryMovingUntil = now + 0.2;
        // A capture overlay of the screenshot tool holds the pulses while its area is drawn.
        if (!screenEdges().activeCaptureOverlay())
            scene.geometryMovingUntil = std::max(scene.geometryMovingUntil, now + 0.2);
    }
    // One of our own windows moved (or appeared): the holes around it are laid out again.
    for (const WindowInfo& w : occluders) {
        if (!isOwn(w))
            continue;
        auto prev = scene.geometryPreviousBounds.find(w.id);
        if (prev == scene.geometryPreviousBounds.end() || !(prev->second.bounds == w.bounds)) {
            scene.geometryNeedsLayout = true;
            break;
        }
    }
}

bool Controller::sameSceneAsLastStamp(const std::shared_ptr<const Windows::Snapshot>& held) const {
    // Stamps are only ever added outside this pass: the same count means no window number came since.
    return held == scene.geometryStampedFrom && scene.geometryRevision.current.size() == scene.geometryStampedCount;
}

void Controller::restampGeometry(const std::shared_ptr<const Windows::Snapshot>& held) {
    const std::vector<WindowInfo>& occluders = held->occluders;
    const bool sameScene = sameSceneAsLastStamp(held);
    // The same scene as the last pass: the previous bounds are its own and no stamp is left to drop.
    if (!sameScene) {
        takePreviousBounds(occluders);
        // The previous bounds now hold exactly the scene's windows.
        std::erase_if(scene.geometryRevision.current,
                      [&](const auto& e) { return !scene.geometryPreviousBounds.count(e.first); });
    }
    // A window stamped elsewhere at other bounds takes its place in the scene again. Every stamp made or
    // changed raises the generation, so over the same scene with no new generation each stamp still holds.
    if (!sameScene || scene.geometryRevision.next != scene.geometryStampedGeneration)
        for (const WindowInfo& w : occluders)
            scene.geometryRevision.stamp(w.id, w.pid, w.bounds);
    scene.geometryStampedFrom = held;
    scene.geometryStampedCount = scene.geometryRevision.current.size();
    scene.geometryStampedGeneration = scene.geometryRevision.next;
}

void Controller::takePreviousBounds(const std::vector<WindowInfo>& occluders) {
    // Taken in place: from one scene to the next most windows stay, and so do their entries.
    const std::uint64_t pass = ++scene.geometryBoundsPass;
    bool still = true;
    for (const WindowInfo& w : occluders) {
        PreviousBounds& previous = scene.geometryPreviousBounds[w.id];
        if (previous.pass != pass)
            previous = {w.bounds, pass}; // the first of a repeated number wins
        else if (!(previous.bounds == w.bounds))
            still = false;
    }
    std::erase_if(scene.geometryPreviousBounds, [&](const auto& e) { return e.second.pass != pass; });
    scene.geometryStampedStill = still;
}

void Controller::maintainModeLighting(bool force, const std::vector<WindowInfo>& occluders) {
    if (blackout.customRunning) {
        refreshCustomCovers(false, force);
    } else if (blackout.workFocus.on) {
        followWorkFocusSpots(occluders);
        if (!scene.sceneRecovering)
            modes().applyWorkFocusLighting();
    } else if (settings::spotlight.read(m_platform.defaults)) {
        modes().followPointer(force);
    }
}

void Controller::followWorkFocusSpots(const std::vector<WindowInfo>& occluders) {
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    const auto own = sceneOwnOccluders();
    std::vector<std::uint32_t> ids;
    for (const auto& [id, entry] : scene.spot)
        ids.push_back(id);
    for (std::uint32_t id : ids) {
        auto entry = scene.spot.find(id);
        if (entry == scene.spot.end())
            continue;
        const std::vector<WindowInfo>& pool = entry->second.w.pid == ownPid ? own : occluders;
        auto found = std::find_if(pool.begin(), pool.end(), [&](const WindowInfo& w) { return w.id == id; });
        if (found == pool.end() || found->pid != entry->second.w.pid) {
            // The spot's window closed: it ends at once, its going-dark effect cancelled.
            auto closingIt = scene.closing.find(id);
            std::function<void()> cancel;
            if (closingIt != scene.closing.end()) {
                cancel = std::move(closingIt->second);
                scene.closing.erase(closingIt);
            }
            scene.spot.erase(entry);
            if (cancel)
                cancel();
            scene.geometryNeedsLayout = true;
        } else if (!(found->bounds == entry->second.w.bounds)) {
            entry->second.w = *found;
            scene.geometryNeedsLayout = true;
        }
    }
}

void Controller::maintainLitWindows(WallTime now) {
    // The kept window and the windows lit beside its video are kept current once their pins exist (the keep
    // subsystem is built); until then the launch's own pinned list stands.
    if (keep.pins) {
        checkKeptWindow();
        litBesidesVideo();
    }
    if (isBlackShown())
        updateDictationLighting();
    sceneLightingPass(now);
    activity().newsUnattendedPeek();
    refreshBrowserFocus(now);
    videoDetection().restBrowserBars(now);
    relayOnCoversChange();
}

// The pass and the reads are watched against one 60 Hz frame; `now` is when the pass began.
void Controller::reportGeometryTiming(Seconds now) {
    const double elapsed = std::max(0.0, m_platform.clock.uptime() - now);
    scene.geometryFrames += 1;
    scene.geometryTotal += elapsed;
    scene.geometryWorst = std::max(scene.geometryWorst, elapsed);
    const BackingOrderStats stats = blackOverlay().backingOrderStats();
    if (!scene.geometryReportAt) {
        scene.geometryBackingStats = stats;
        scene.geometryReportAt = now;
        zeroGeometryCounters();
        return;
    }
    const double sinceReport = now - *scene.geometryReportAt;
    if (sinceReport < 10)
        return;
    const long orderedDelta = stats.ordered - scene.geometryBackingStats.ordered;
    if (!(scene.geometryWorst >= 0.016 || scene.geometrySampleWorst >= 0.016 || orderedDelta > 0 || sinceReport >= 120))
        return;
    char line[512];
    std::snprintf(line, sizeof line,
                  "geometry: %ld frames/%.1fs, mean %.2fms, max %.2fms, sample %.2fms (max %.2fms, %ld reads) "
                  "(motion display-paced, requested <=60Hz); backing sampled %ld, ordered %ld, skipped %ld",
                  scene.geometryFrames, sinceReport,
                  scene.geometryTotal * 1000 / double(std::max(scene.geometryFrames, 1L)), scene.geometryWorst * 1000,
                  scene.geometrySampleTotal * 1000 / double(std::max(scene.geometrySamples, 1L)),
                  scene.geometrySampleWorst * 1000, scene.geometrySamples,
                  stats.sampled - scene.geometryBackingStats.sampled, orderedDelta,
                  stats.skipped - scene.geometryBackingStats.skipped);
    sceneLog(line);
    scene.geometryBackingStats = stats;
    scene.geometryReportAt = now;
    zeroGeometryCounters();
}

} // namespace nokto
