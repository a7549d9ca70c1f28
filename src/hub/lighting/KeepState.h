#pragma once

#include "video/KeptVideoSearch.h"
#include "lighting/KeptWindowPill.h"
#include "lighting/PinStore.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "video/VideoFinder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace nokto {

// Whether a window blacked out from the pill stays dark only this time or for its app from now on.
enum class BlackOutScope { thisTime, always };

// The kept window's bounds, video and chat column from just before it shrank proportionally, so that its
// full-size video comes back when it grows back.
struct KeptZoomAnchor {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    WindowRect bounds;
    VideoFinder::Found video;
    std::optional<WindowRect> chat;
};

// The same for a window lit beside the kept one.
struct ExtraZoomAnchor {
    std::int32_t pid = 0;
    WindowRect bounds;
    VideoFinder::Found video;
    std::optional<WindowRect> chat;
};

// The controller's state of the kept window and its video search, the windows lit beside the video, the
// pins, the kept-window pill and keep-last-used. The kept window itself, its video and the always-lit list
// live in `LightingState`, which the lit parts read. Main thread only.
struct KeepState {
    // Following the kept window and searching its video.
    std::optional<KeptZoomAnchor> keptZoomAnchor;
    WallTime videoScannedAt = distantPast;
    int videoWalks = 0;
    std::optional<VideoMissing> videoMissing;
    bool videoNotFound = false;
    bool axBusy = false;
    bool geometryNeedsVideoScan = false;
    std::set<std::int32_t> prepared;
    std::unique_ptr<TaskQueue> axQueue; // "umbrafold.ax"

    // Windows lit beside the video.
    std::map<std::uint32_t, ExtraZoomAnchor> extraZoomAnchors;
    std::map<std::uint32_t, WallTime> extraVideoScannedAt;
    std::map<std::uint32_t, int> extraVideoWalks;
    std::map<std::uint32_t, VideoMissing> extraVideoMissing;
    bool extraBusy = false;
    bool geometryNeedsExtraScan = false;

    // Pins: the store lives as long as the controller, which makes it.
    std::unique_ptr<PinStore> pins;

    // The kept-window pill.
    std::unique_ptr<KeptWindowPill> pill;

    // Keep last used.
    std::optional<std::uint32_t> lastActiveWindow;
    std::optional<std::int32_t> lastActivePid;
};

} // namespace nokto
