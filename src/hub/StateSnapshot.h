#pragma once

#include "common/SettingsTable.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

struct StateSnapshotSources;

// The state of the running program written to the state file on request, for support. Records hold
// the values as they are written; `StateSnapshot::from` derives them from the raw state.
struct StateSnapshot {
    struct RectInfo {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t width = 0;
        std::int64_t height = 0;
        friend bool operator==(const RectInfo&, const RectInfo&) = default;
    };

    // The settings start as an empty store gives them.
    struct ConfigInfo {
        std::string mode; // "Work Focus", "Follow", "Custom" or "Away"
        std::string followTrigger = settings::followTrigger.fallback(); // "click" or "hover"
        std::int64_t idleSeconds = settings::idleSeconds.fallback();
        std::int64_t mediaAwakeMinutes = settings::mediaAwakeMinutes.fallback();
        bool agentMode = settings::agentMode.fallback();
        bool allMedia = settings::allMedia.fallback();
        bool videoOnly = settings::videoOnly.fallback();
        std::string streamLayout = settings::streamLayout.fallback();
        bool videoControlsStayDark = settings::videoControlsStayDark.fallback();
        bool restBrowserBars = settings::restBrowserBars.fallback();
        std::string wakeEffect = settings::wakeEffect.fallback();
        std::int64_t frameRate = settings::frameRate.fallback();
        bool focusLive = false;
        std::string focusWhyOff;
        bool customRunning = false;
        bool workFocusOn = false;
        bool workFocusAway = false;
    };

    struct MediaInfo {
        std::vector<std::int32_t> pids;            // ascending
        std::map<std::string, std::string> reasons; // keyed by pid in decimal
        bool awakeHeld = false;
        bool stayAwakeHeld = false;
        std::vector<std::string> micUsers;
        bool dictating = false;
    };

    struct KeptInfo {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        std::string owner;
        RectInfo bounds;
        std::string reason;
        bool pendingVideo = false;
        std::optional<std::string> darkWhy;
        std::optional<double> mediaStoppedSecondsAgo;
    };

    struct BarTrimInfo {
        std::int64_t left = 0;
        std::int64_t right = 0;
        std::int64_t top = 0;
        std::int64_t bottom = 0;
        bool locked = false;
        std::int64_t rawWidth = 0;
        std::int64_t rawHeight = 0;
    };

    struct VideoInfo {
        std::string step; // "video", "player" or "page"
        std::string label;
        RectInfo frame;
        std::optional<RectInfo> rawFrame;
        std::optional<BarTrimInfo> barTrim;
        std::int64_t overlayMaskCount = 0;
        bool videoNotFound = false;
        bool videoPageLit = false;
        std::int64_t missedWalks = 0;
        std::optional<double> missedSeconds;
    };

    struct SpotEntryInfo {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        std::string owner;
        RectInfo bounds;
        double ageSeconds = 0;
        std::optional<double> graceRemainingSeconds;
        bool closing = false;
    };

    struct WindowSummary {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        std::string owner;
        RectInfo bounds;
        std::optional<RectInfo> extraVideoFrame;
        std::optional<std::string> extraVideoStep;
    };

    struct DarkMediaInfo {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        std::string why;
    };

    struct EdgeInfo {
        bool interactionActive = false;
        bool menuNavigationActive = false;
        bool activeCaptureOverlay = false;
        bool systemCanvasActive = false;
        std::vector<std::string> litKeys; // ascending, no repeats
    };

    struct GeometryInfo {
        bool overlayShown = false;
        bool seeThrough = false;
        bool screenLocked = false;
        bool displaysAsleep = false;
        bool pointerRested = false;
        bool captureToolOpen = false;
        bool captureHolding = false;
        bool windowDragMoveActive = false;
        bool geometryMotionRunning = false;
        bool highRateGeometryDrag = false;
        double idleSeconds = 0;
        double scopeIdleSeconds = 0;
    };

    struct LitPartInfo {
        std::string by; // "kept", "active", "pinned", "news", "spot", "edge" or "family"
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        std::string owner;
        RectInfo hole;
        bool backed = false;
    };

    std::string generatedAt;
    std::int32_t pid = 0;
    std::int64_t session = 0;
    std::string version;
    std::string build;
    ConfigInfo config;
    MediaInfo media;
    std::optional<KeptInfo> kept;
    std::optional<VideoInfo> video;
    std::vector<SpotEntryInfo> spots;
    std::vector<WindowSummary> alwaysLit;
    std::vector<DarkMediaInfo> darkMedia;
    EdgeInfo edges;
    GeometryInfo geometry;
    std::vector<LitPartInfo> litParts;

    static StateSnapshot from(const StateSnapshotSources& sources);

    // The file form: absent optional fields have no key; every object's keys sorted.
    nlohmann::json toJSON() const;
};

// Each coordinate rounded to the nearest integer, halves away from zero; a value that is not finite or
// does not fit becomes 0. A rectangle is written in the coordinates it is held in.
StateSnapshot::RectInfo rectInfo(const Rect& rect);
StateSnapshot::RectInfo rectInfo(const WindowRect& rect);

} // namespace nokto
