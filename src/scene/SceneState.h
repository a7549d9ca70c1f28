#pragma once

#include "common/WindowInfo.h"
#include "overlay/BlackOverlay.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/RunLoop.h"
#include "scene/CoveredScreensMemo.h"
#include "scene/GeometryMotionDriver.h"
#include "scene/KeptWindowMove.h"
#include "scene/ListedWindows.h"
#include "scene/SceneEffect.h"
#include "scene/SceneWindowsMemo.h"
#include "scene/StillBlackMark.h"
#include "scene/WaitingTick.h"
#include "scene/WindowGeometryRevision.h"
#include "scene/Windows.h"
#include "scene/WindowsReadMemo.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace nokto {

// Back-off after failed window-list reads. Times are system uptime, so setting the clock back never
// holds automatic black-outs.
struct SceneSuspension {
    int failures = 0;
    Seconds until = 0;
    Seconds lastFailure = -std::numeric_limits<double>::infinity();
    friend bool operator==(const SceneSuspension&, const SceneSuspension&) = default;
};

// A window lit as a spot (Work Focus drag targets, Follow spots, windows fading out) and since when.
struct SpotEntry {
    WindowInfo w;
    WallTime at = distantPast;
};

// A window's bounds as the maintenance pass last took them from a new scene, and the mark of that pass.
struct PreviousBounds {
    WindowRect bounds;
    std::uint64_t pass = 0;
};

// The last judgement of a window that covers a whole screen: where it stood and when it was judged.
struct ScreenOverlayJudgement {
    WindowRect bounds;
    int layer = 0;
    Seconds time = 0;
};

// The controller's state of the scene engine: the snapshot of the running transaction, the back-off after
// failed reads, the main tick, the maintenance pass, per-window going-dark effects and geometry pulses.
// Main thread only.
struct SceneState {
    // Transactions.
    std::shared_ptr<const Windows::Snapshot> geometrySnapshot; // shared with the read memo, never changed
    WindowsReadMemo windowsReadMemo; // the last read of the list, reused while it still holds
    StillBlackMark stillMark;        // the last full step over a still black
    mutable CoveredScreensMemo coveredScreensMemo; // the covered screens, worked out again when their inputs change
    std::unordered_set<std::uint32_t> ownWindowNumbers; // the program's windows at the last read
    bool sceneBatching = false;
    bool sceneRecovering = false;
    bool sceneMaintained = false;
    bool sceneDeferMaintain = false;
    long geometrySamples = 0;
    double geometrySampleTotal = 0;
    double geometrySampleWorst = 0;
    bool geometryNeedsLayout = false;
    SceneSuspension sceneSuspension;
    std::optional<std::string> sceneFailureMessage;
    int entryRetryGeneration = 0;
    std::unique_ptr<Timer> entryRetryTimer;

    // Windows the queries leave out, and the family links of the lighting policy. Pruned to the live
    // window numbers by the maintenance pass.
    std::unordered_set<std::uint32_t> ignoredHUDWindowIDs;
    std::unordered_set<std::uint32_t> pendingHUDCheckIDs;
    std::unordered_set<std::uint32_t> screenOverlayIDs;
    mutable SceneWindowsMemo foreignVisibleMemo; // the other apps' visible windows of the held scene
    std::unordered_map<std::uint32_t, ScreenOverlayJudgement> screenOverlaySeen;
    // The windows of the list last read, whole (every record, shown or not), with their processes: what
    // leaves it is gone.
    ListedWindows listedWindows;

    // Main tick.
    std::unique_ptr<Timer> timer;
    bool fastTick = true;
    long tick = 0;
    TickSleep tickSleep;
    // The mode settings were applied over the still black with nothing changed since: the step after the
    // next whole second, which applies them, has nothing to do and is slept through.
    bool stillModeSettingsSettled = false;
    WaitingTick waitingTick;

    // Maintenance pass. The motion deadlines are uptime: they only ever look 0.2 s ahead, and a clock set
    // back must not keep the pulses running.
    bool geometryUpdating = false;
    std::unordered_map<std::uint32_t, PreviousBounds> geometryPreviousBounds;
    std::uint64_t geometryBoundsPass = 0; // the mark of the last pass that took them
    // The scene the previous bounds and the stamps were last taken from, how many stamps there were then,
    // and whether every window of it stood at its previous bounds: a pass over the same scene skips them.
    std::shared_ptr<const Windows::Snapshot> geometryStampedFrom;
    std::size_t geometryStampedCount = 0;
    std::uint64_t geometryStampedGeneration = 0; // the tokens' last generation when that pass ended
    bool geometryStampedStill = false;
    Seconds windowGeometryMovingUntil = -std::numeric_limits<double>::infinity();
    Seconds geometryMovingUntil = -std::numeric_limits<double>::infinity();
    WindowGeometryRevision geometryRevision;
    long geometryFrames = 0;
    double geometryTotal = 0;
    double geometryWorst = 0;
    std::optional<Seconds> geometryReportAt; // none until the first pass of a black-out
    BackingOrderStats geometryBackingStats;

    // Spots and their going-dark transitions (cancel actions), shared with the lighting policy.
    std::map<std::uint32_t, SpotEntry> spot;
    std::map<std::uint32_t, std::function<void()>> closing;

    // Scene effects.
    std::map<SceneEffectKey, std::uint64_t> sceneEffectNonces;
    std::map<SceneEffectKey, SceneEffectCompletion> pendingSceneCompletions;
    std::uint64_t lastEffectNonce = 0;

    // Geometry pulses.
    GeometryMotionDriver geometryMotion;
    bool geometryTouch = false;
    Point geometryPointer{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
};

} // namespace nokto
