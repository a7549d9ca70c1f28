// The maintenance pass over the held window scene: notices moving windows, keeps the geometry stamps and
// caches of window numbers current, follows the running mode's lit windows, keeps the kept window and its
// video, and watches its own timing against one 60 Hz frame.
#include "app/Controller.h"
#include "scene/SceneHookAnswers.h"

#include "common/CoveredScreens.h"
#include "common/SettingsReaders.h"

#include <algorithm>
#include <cstdio>

namespace nokto {

using namespace scenehook;

// Compares the held snapshot's occluders with the bounds stored by the previous pass and turns the
// differences into motion deadlines and a pending layout. maintainScene drives it: without a
// snapshot it calls itself again inside sceneTransaction, and with one it does the work, while
// geometryUpdating turns nested calls away. Steps along the way may raise geometryNeedsLayout,
// which is spent in one applyLitScene call near the end. The timing counters stay in scene across
// passes and start over after a report or through resetGeometryStats.
std::vector<ScreenInfo> Controller::sceneCoveredScreens() const {
    if (scene.hooks.coveredScreens)
        return scene.hooks.coveredScreens();
    return coveredScreens(uncoveredScreenKeys(m_platform.defaults, m_platform.screens), m_platform.defaults,
                          m_platform.screens);
}

bool Controller::windowTouchesScreens(const WindowInfo& window, const std::vector<ScreenInfo>& screens) const {
    // Window bounds are flipped about the first screen's height to share the vertical direction of
    // the screen frames.
    const Rect frame = flipRect(window.bounds, firstScreenHeight(m_platform.screens.screens()));
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.frame.intersects(frame); });
}

void Controller::pruneWindowIDCaches(const std::unordered_set<std::uint32_t>& live) {
    // An empty set would erase every entry below, so the caches are left as they are.
    if (live.empty())
        return;
    const auto keep = [&](std::unordered_set<std::uint32_t>& set) {
        std::erase_if(set, [&](std::uint32_t id) { return !live.count(id); });
    };
    keep(scene.companionAnchorIDs);
    keep(scene.ignoredHUDWindowIDs);
    keep(scene.pendingHUDCheckIDs);
    keep(scene.screenOverlayIDs);
    std::erase_if(scene.screenOverlaySeen, [&](const auto& e) { return !live.count(e.first); });
    std::erase_if(scene.companionOwners,
                  [&](const auto& e) { return !live.count(e.first) || !live.count(e.second); });
    // A pair packs two window numbers, one in each 32-bit half: 0x0000000700000009 holds 7 and 9,
    // and goes when either window is gone.
    std::erase_if(scene.companionPairs, [&](std::uint64_t pair) {
        return !live.count(static_cast<std::uint32_t>(pair >> 32)) || !live.count(static_cast<std::uint32_t>(pair));
    });
}

// With the previous bounds gone the next pass can find no moving window, and without
// geometryReportAt it takes a new baseline before it counts.
void Controller::resetGeometryStats() {
    scene.geometryPreviousBounds.clear();
    scene.geometryFrames = 0;
    scene.geometryTotal = 0;
    scene.geometryWorst = 0;
    scene.geometrySamples = 0;
    scene.geometrySampleTotal = 0;
    scene.geometrySampleWorst = 0;
    scene.geometryReportAt.reset();
}

// Stamps the window as the scene has it now and compares the result, so the check can itself
// update geometryRevision. A token whose window is not found is stale.
bool Controller::isTokenCurrent(const WindowGeometryRevision::Token& token) {
    const auto window = sceneWindow(token.id);
    if (!window)
        return false;
    return scene.geometryRevision.stamp(window->id, window->pid, window->bounds) == token;
}

void Controller::maintainScene(bool force, bool recovering) {
    SceneHooks& h = scene.hooks;
    if (!scene.geometrySnapshot) {
        if (ask(h.overlayShown, false))
            sceneTransaction(false, false, false, [&] { maintainScene(force, recovering); });
        return;
    }
    if (!ask(h.overlayShown, false) || scene.geometryUpdating)
        return;
    // Recovery overrides see-through, sleep and lock, but not the two conditions above.
    if (!recovering && (ask(h.overlaySeeThrough, false) || asleepOf(*this) || lockedOf(*this)))
        return;

    const Seconds now = m_platform.clock.uptime();
    const WallTime wallNow = m_platform.clock.now();
    scene.sceneMaintained = true;
    // There is no early return from here until the flag is cleared; one added in between would
    // make later passes stop at the guard above.
    scene.geometryUpdating = true;
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    // The snapshot stays held until the transaction ends; copy the occluders since callees may re-enter.
    const std::vector<WindowInfo> occluders = scene.geometrySnapshot->occluders;

    if (scene.tick % 40 == 0) {
        std::unordered_set<std::uint32_t> live;
        for (const WindowInfo& w : occluders)
            live.insert(w.id);
        pruneWindowIDCaches(live);
    }

    const auto covered = sceneCoveredScreens();
    const auto isOwn = [&](const WindowInfo& w) { return w.pid == ownPid || scene.ownWindowNumbers.count(w.id) > 0; };
    bool moving = false;
    // A window counts as moving only if the previous pass had its number with other bounds, so a
    // newly opened one does not. The screens are tested with the present bounds, so neither does a
    // window that has just left them.
    for (const WindowInfo& w : occluders) {
        auto prev = scene.geometryPreviousBounds.find(w.id);
        if (prev == scene.geometryPreviousBounds.end() || prev->second == w.bounds || w.owner == "Screenshot" ||
            w.layer >= 24 || !windowTouchesScreens(w, covered))
            continue;
        moving = true;
        break;
    }
    if (moving) {
        scene.windowGeometryMovingUntil = now + 0.2;
        // The maximum keeps a later deadline: at now = 100.0 a deadline of 100.5 stays, while
        // 100.1 becomes 100.2.
        if (!ask(h.activeCaptureOverlay, false))
            scene.geometryMovingUntil = std::max(scene.geometryMovingUntil, now + 0.2);
        for (const WindowInfo& w : occluders) {
            if (!isOwn(w))
                continue;
            auto prev = scene.geometryPreviousBounds.find(w.id);
            // Here, unlike in the search for movement, an own window without previous bounds
            // counts as changed.
            if (prev == scene.geometryPreviousBounds.end() || !(prev->second == w.bounds)) {
                scene.geometryNeedsLayout = true;
                break;
            }
        }
    }

    // Both comparisons above read the old bounds, so they may be replaced only now.
    scene.geometryPreviousBounds.clear();
    for (const WindowInfo& w : occluders)
        scene.geometryPreviousBounds.emplace(w.id, w.bounds); // the first of a repeated number wins

    {
        std::unordered_set<std::uint32_t> live;
        for (const WindowInfo& w : occluders)
            live.insert(w.id);
        // Unlike in pruneWindowIDCaches, an empty occluder list clears everything here.
        std::erase_if(scene.geometryRevision.current, [&](const auto& e) { return !live.count(e.first); });
        for (const WindowInfo& w : occluders)
            scene.geometryRevision.stamp(w.id, w.pid, w.bounds);
    }

    if (h.revealEdgeAtPointer)
        h.revealEdgeAtPointer(wallNow);

    // At most one mode is followed: custom covers come before work focus, and work focus before
    // the spotlight.
    if (focusExitsLiveOf(*this)) {
        if (customOf(*this)) {
            if (h.refreshCustomCovers)
                h.refreshCustomCovers(false, force);
        } else if (workFocusOf(*this)) {
            const auto own = sceneOwnOccluders();
            // The numbers are copied and looked up again one by one, because the loop erases
            // entries and a cancel callback may change the map.
            std::vector<std::uint32_t> ids;
            for (const auto& [id, entry] : scene.spot)
                ids.push_back(id);
            for (std::uint32_t id : ids) {
                auto entry = scene.spot.find(id);
                if (entry == scene.spot.end())
                    continue;
                const std::vector<WindowInfo>& pool = entry->second.w.pid == ownPid ? own : occluders;
                auto found = std::find_if(pool.begin(), pool.end(), [&](const WindowInfo& w) { return w.id == id; });
                // A number now held by another process is a different window, so the old entry is
                // treated as closed.
                if (found == pool.end() || found->pid != entry->second.w.pid) {
                    auto closingIt = scene.closing.find(id);
                    std::function<void()> cancel;
                    if (closingIt != scene.closing.end()) {
                        // The callback is moved out and both entries are erased before it runs, so
                        // it finds the window already gone and no iterator is used after it.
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
            if (!scene.sceneRecovering)
                run(h.applyWorkFocusLighting);
        } else if (modeSwitch(m_platform.defaults, "spotlight")) {
            if (h.followPointer)
                h.followPointer(force);
        }
    }

    // These steps run whichever mode was followed, still under geometryUpdating, so a
    // maintainScene call from one of them does not start a second pass.
    run(h.checkKeptWindow);
    run(h.litBesidesVideo);
    run(h.updateDictationLighting);
    run(h.newsUnattendedPeek);
    if (h.restBrowserBars)
        h.restBrowserBars(wallNow);
    run(h.relayOnCoversChange);

    scene.geometryUpdating = false;
    if (scene.geometryNeedsLayout) {
        // Lowered before the call, so a layout requested during applyLitScene is kept for the next
        // pass.
        scene.geometryNeedsLayout = false;
        run(h.applyLitScene);
    }

    // Timing: the pass and the reads are watched against one 60 Hz frame.
    const double elapsed = std::max(0.0, m_platform.clock.uptime() - now);
    scene.geometryFrames += 1;
    scene.geometryTotal += elapsed;
    scene.geometryWorst = std::max(scene.geometryWorst, elapsed);
    const BackingOrderStats stats = ask<BackingOrderStats>(h.backingOrderStats, {});
    const auto zeroCounters = [&] {
        scene.geometryFrames = 0;
        scene.geometryTotal = 0;
        scene.geometryWorst = 0;
        scene.geometrySamples = 0;
        scene.geometrySampleTotal = 0;
        scene.geometrySampleWorst = 0;
    };
    // The first pass after a reset only sets the baseline; its own time is thrown away.
    if (!scene.geometryReportAt) {
        scene.geometryBackingStats = stats;
        scene.geometryReportAt = now;
        zeroCounters();
        return;
    }
    const double sinceReport = now - *scene.geometryReportAt;
    if (sinceReport < 10)
        return;
    const long orderedDelta = stats.ordered - scene.geometryBackingStats.ordered;
    // After 10 s a report needs a pass or read of at least 16 ms, or a newly ordered backing; a
    // quiet stretch is reported at 120 s. When nothing qualifies the counters run on, so the next
    // report covers the whole stretch.
    if (!(scene.geometryWorst >= 0.016 || scene.geometrySampleWorst >= 0.016 || orderedDelta > 0 || sinceReport >= 120))
        return;
    char line[512];
    // Seconds become milliseconds, and the divisors are at least 1 so that no reads give a mean of
    // 0: 3 frames totalling 0.012 s print as 4.00ms.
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
    zeroCounters();
}

} // namespace nokto
