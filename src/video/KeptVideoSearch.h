#pragma once

#include "platform/Clock.h"
#include "scene/WindowGeometryRevision.h"
#include "common/WindowInfo.h"
#include "video/VideoFinder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// Walks in a row that missed a video that had been found, and since when.
struct VideoMissing {
    int walks = 0;
    WallTime since = distantPast;
    friend bool operator==(const VideoMissing&, const VideoMissing&) = default;
};

// One search for the kept window's video, taken whole on the main thread and handed to the accessibility
// queue: a full walk, or a fresh read of the element already found.
struct KeptVideoRequest {
    bool walk = false;
    std::optional<VideoFinder::Found> video;
    WindowInfo kept;
    WindowGeometryRevision::Token token;
    std::optional<VideoMissing> videoMissing;
    WallTime startedAt = distantPast;
    bool browserAudio = false;
    std::set<std::int32_t> mediaPIDs;
    std::map<std::int32_t, std::string> reasons;
    bool floatingOnCovered = false;
    std::vector<WindowInfo> candidates;
    std::map<std::uint32_t, WindowGeometryRevision::Token> candidateTokens;
    std::vector<WindowInfo> uncoveredAppWindows; // the kept app's windows on screens left uncovered
    bool darkLeftAlone = false;
    bool videoChat = false;
    int session = 0;
    int cropGeneration = 0;
};

// What a search found: the video (none when nothing was found), the other window it plays in when not in
// the kept one, a chat column beside it, the miss count after this search, and what the titles said.
struct KeptVideoOutcome {
    std::optional<VideoFinder::Found> video;
    std::optional<WindowInfo> otherWindow;
    std::optional<WindowRect> chat;
    std::optional<VideoMissing> missing;
    bool videoLeftAlone = false; // the video is in a window left uncovered, or the window shows a blank page
    bool nonVideoPage = false;   // the title names a page without the watched video
    bool walked = false;
};

// One scan for the videos of the media windows lit beside the kept one.
struct ExtraVideoRequest {
    std::vector<WindowInfo> windows;
    std::map<std::uint32_t, VideoFinder::Found> extraVideos;
    std::map<std::uint32_t, WallTime> scannedAt;
    std::map<std::uint32_t, int> walks;
    std::map<std::uint32_t, VideoMissing> missing;
    std::map<std::uint32_t, WindowRect> chats;
    std::map<std::int32_t, std::string> reasons;
    WallTime startedAt = distantPast;
    std::map<std::uint32_t, std::vector<WindowInfo>> candidates;
    bool videoChat = false;
    std::set<std::int32_t> browserPIDs;
    int session = 0;
    int cropGeneration = 0;
    std::map<std::uint32_t, WindowGeometryRevision::Token> tokens;
};

// What a scan found, per window: the results (placeholders included) and the counters after it, and per
// process another window of the app that holds the video.
struct ExtraVideoOutcome {
    std::map<std::uint32_t, VideoFinder::Found> videos;
    std::map<std::uint32_t, WindowRect> chats;
    std::map<std::uint32_t, WallTime> scannedAt;
    std::map<std::uint32_t, int> walks;
    std::map<std::uint32_t, VideoMissing> missing;
    std::map<std::int32_t, std::pair<WindowInfo, VideoFinder::Found>> switches;
};

// When the next walk for a video is due, from the step it was found at (none: not found) and the walks
// since it was last found or forgotten: 3 s while the video element is known, 10 s while only its player
// is, else 3, 2, 5 and 10 s, then every 30 s.
Seconds videoWalkInterval(std::optional<VideoFinder::Step> step, int walks);

} // namespace nokto
