// Forgetting windows and processes that are gone. The desktop hands out a window number again once its
// window is destroyed, and a process id once its process ended, so every table of the hub keyed by either
// drops the entry when its window leaves the list or its process ends: the tables stay as large as what
// runs now, and a number seen again is a new window, checked and judged anew.
#include "hub/Controller.h"

#include "modes/Modes.h"

namespace nokto {

namespace {

template <typename Table>
void forget(Table& table, std::uint32_t id) {
    table.erase(id);
}

} // namespace

void Controller::noteListedWindows(const Value& list) {
    const std::vector<std::uint32_t> gone = scene.listedWindows.follow(list);
    if (gone.empty())
        return;
    for (std::uint32_t id : gone)
        forgetWindow(id);
    modes().pruneWindowCaches(scene.listedWindows.numbers());
}

void Controller::forgetWindow(std::uint32_t id) {
    LightingState& L = lighting;
    forget(L.checkedHUDWindowIDs, id);
    forget(L.lastSpotRaiseAt, id);
    forget(L.spotGraceUntil, id);
    forget(L.seenSceneWindowIDs, id);
    forget(L.utilityGraceGranted, id);
    forget(L.suppressedWindowIDs, id);
    forget(L.dismissedPillWindowIDs, id);
    forget(L.pillCursorLeaveWindowIDs, id);
    forget(L.browserNavTitles, id);
    forget(L.darkMediaWindows, id);
    forget(L.chats, id);
    forget(L.extraVideos, id);
    forget(scene.ignoredHUDWindowIDs, id);
    forget(scene.screenOverlayIDs, id);
    forget(scene.screenOverlaySeen, id);
    forget(scene.geometryPreviousBounds, id);
    forget(keep.extraZoomAnchors, id);
    forget(keep.extraVideoScannedAt, id);
    forget(keep.extraVideoWalks, id);
    forget(keep.extraVideoMissing, id);
    forget(follow.windowDragStartBounds, id);
    forget(follow.windowDragLastBounds, id);
    BrowserBarState& bars = videoState.bars;
    forget(bars.stillBars, id);
    forget(bars.stillMissed, id);
    forget(bars.stillLastUse, id);
    forget(bars.stillRevealed, id);
    forget(bars.stillBarDrag, id);
    forget(bars.stillZoomPending, id);
    forget(bars.stillZoomReadAt, id);
}

void Controller::forgetProcess(std::int32_t pid) {
    LightingState& L = lighting;
    L.newsActivatingPIDs.erase(pid);
    L.preferredMediaWindowByPID.erase(pid);
    L.seenSceneWindowPIDs.erase(pid);
    L.suppressedMediaPIDs.erase(pid);
    L.pillCursorLeavePIDs.erase(pid);
    keep.prepared.erase(pid);
}

void Controller::noteActivatingProcess(std::int32_t pid, WallTime until) {
    // A mark that ran out reads as no mark at all.
    const WallTime now = m_platform.clock.now();
    std::erase_if(lighting.newsActivatingPIDs, [&](const auto& entry) { return !(entry.second > now); });
    lighting.newsActivatingPIDs[pid] = until;
}

} // namespace nokto
