#pragma once

// Lighting (src/lighting/): what stays lit over the black and why: the lit set, pins, the kept window
// and its pill, the unattended cap, pieces left visible. The hub decides the lit set in src/hub/lighting/, one
// file per rule (pins, kept window, media, new windows, the limit).

#include "video/MediaResult.h"
#include "lighting/LightingPolicy.h"
#include "overlay/LitPart.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "common/WindowInfo.h"
#include "video/VideoFinder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The kept window is dark for a reason (its media stopped, it was refused).
struct KeptDark {
    std::uint32_t id = 0;
    std::string why;
};

// Who plays media now, as media detection last read it.
using MediaNow = MediaResult;

// A media window held dark, with its process and why.
struct DarkMediaWindow {
    std::int32_t pid = 0;
    std::string why;
};

// Whether lighting a window plays its lighting transition.
enum class LightingAnimation { none, animated };

// Which drag rule runs: Follow with the click trigger, or Custom revealing on click.
enum class DragScope { follow, custom };

// What the reaction to an app coming forward knows: whether the app already had a window in this
// black-out, whether a launcher shortcut was pressed lately or an edge band is revealed, and whether the
// user typed just now.
struct NewAppFacts {
    bool seenBefore = false;
    bool launcherOrEdge = false;
    bool typedJustNow = false;
};

// The controller's state of the lighting policy: the lit set, what the lit parts read, the cuts last laid
// out, the per-black-out bookkeeping of new windows, the heads-up window checks and the drag dwell. The
// Follow spots and their going-dark closures live with the scene engine (`scene.spot`, `scene.closing`).
// Main thread only.
struct LightingState {
    // The lit set.
    std::optional<WindowInfo> kept;
    std::optional<KeptDark> keptDark;
    std::optional<std::uint32_t> keptPendingVideoID;
    std::string keptReason;
    std::optional<WindowInfo> active;
    std::vector<WindowInfo> alwaysLitNow;
    std::vector<WindowInfo> newsLit;
    std::set<std::uint32_t> newsClosing;
    std::map<std::uint32_t, std::function<void()>> newsClosingCancel;
    std::map<std::uint32_t, WallTime> spotGraceUntil;
    std::optional<std::uint32_t> lastHoveredSpotID;
    std::map<std::uint32_t, WallTime> lastSpotRaiseAt;
    std::map<std::int32_t, WallTime> newsActivatingPIDs;

    // What the lit parts read of the videos and the media.
    std::optional<VideoFinder::Found> video;
    std::map<std::uint32_t, VideoFinder::Found> extraVideos;
    std::map<std::uint32_t, WindowRect> chats;
    bool videoPageLit = false;
    std::vector<Rect> newsLitScreens;
    MediaNow mediaNow;
    std::map<std::uint32_t, DarkMediaWindow> darkMediaWindows;
    std::map<std::int32_t, std::uint32_t> preferredMediaWindowByPID;

    // The layout.
    CutMap cutBy;
    bool windowDragMoveActive = false;
    std::optional<std::uint32_t> windowDragTargetID;
    std::optional<LightingPolicy::DragTargetDwell> dragHoverTarget;
    std::optional<LightingPolicy::DragTargetDwell> workDragHoverTarget;

    // New windows, per black-out.
    int seenSceneSession = -1;
    std::set<std::uint32_t> seenSceneWindowIDs;
    std::set<std::int32_t> seenSceneWindowPIDs;
    std::set<std::uint32_t> utilityGraceGranted;
    std::set<std::uint32_t> suppressedWindowIDs;
    std::set<std::int32_t> suppressedMediaPIDs;
    std::set<std::uint32_t> dismissedPillWindowIDs;
    std::set<std::uint32_t> pillCursorLeaveWindowIDs;
    std::set<std::int32_t> pillCursorLeavePIDs;
    WallTime lastLauncherPress = distantPast;
    // Cleared at every black-out for their owners.
    std::optional<WallTime> keptMediaStoppedAt;
    std::map<std::uint32_t, std::string> browserNavTitles;
    bool videoMissing = false;

    // Heads-up window checks.
    std::set<std::uint32_t> checkedHUDWindowIDs;
    std::unique_ptr<TaskQueue> hudCheckQueue;
};

} // namespace nokto
