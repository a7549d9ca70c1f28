#pragma once

#include "common/SettingsTable.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The raw state the state snapshot is made of, as the controller and its subsystems hold it. The
// controller fills what exists; whatever a subsystem does not provide keeps its neutral value here.
struct StateSnapshotSources {
    WallTime now = 0; // taken once, before anything else is read
    Seconds uptime = 0; // taken with `now`; the black-out's and the news's times are uptime
    std::int32_t pid = 0;
    std::int64_t session = 0;
    std::string version = "?"; // "?" when the entry is missing or not a text
    std::string build = "?";

    // The settings as read (effective values where a reader validates); they start as an empty store
    // gives them.
    struct Config {
        bool workFocusOn = false;
        bool workFocusAway = false;
        bool spotlightSwitch = settings::spotlight.fallback();
        bool focusModeSwitch = settings::focusMode.fallback();
        bool followOnClick = settings::followTrigger.fallback() != "hover";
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
    } config;

    struct Media {
        std::set<std::int32_t> appPIDs;
        std::map<std::int32_t, std::string> reasons;
        bool awakeHeld = false;
        bool stayAwakeHeld = false;
        std::vector<std::string> micUsers;
        bool dictating = false;
    } media;

    struct KeptDark {
        std::uint32_t id = 0;
        std::string why;
    };
    struct Kept {
        WindowInfo window;
        std::string reason;
        std::optional<std::uint32_t> pendingVideoID;
        std::optional<KeptDark> dark;
        std::optional<WallTime> mediaStoppedAt;
    };
    std::optional<Kept> kept;

    // One entry of the black-bar trimmer's cache.
    struct BarTrim {
        double left = 0;
        double right = 0;
        double top = 0;
        double bottom = 0;
        bool locked = false;
        double rawWidth = 0;
        double rawHeight = 0;
    };
    struct Video {
        std::string step; // "video", "player" or "page"
        std::string label;
        WindowRect frame;
        std::optional<WindowRect> rawFrame;
        std::int64_t overlayMaskCount = 0;
    };
    struct VideoMissing {
        std::int64_t walks = 0;
        WallTime since = 0;
    };
    std::optional<Video> video;
    std::optional<BarTrim> keptBarTrim; // the trimmer's entry for the kept window, when there is one
    bool videoNotFound = false;
    bool videoPageLit = false;
    std::optional<VideoMissing> videoMissing;

    struct Spot {
        WindowInfo window;
        WallTime litAt = 0;
    };
    std::vector<Spot> spots;
    std::map<std::uint32_t, WallTime> spotGraceUntil;
    std::set<std::uint32_t> closing;

    struct ExtraVideo {
        WindowRect frame;
        std::string step;
    };
    std::vector<WindowInfo> alwaysLitNow;
    std::map<std::uint32_t, ExtraVideo> extraVideos;

    struct DarkMedia {
        std::int32_t pid = 0;
        std::string why;
    };
    std::map<std::uint32_t, DarkMedia> darkMediaWindows;

    struct Edges {
        bool systemUIInUse = false;
        bool launcherOrMenuActive = false;
        bool activeCaptureOverlay = false;
        bool pointOnSystemCanvas = false;
        std::vector<std::string> revealLitKeys;
        std::vector<std::string> screenshotLitKeys;
    } edges;

    struct Geometry {
        bool overlayShown = false;
        bool seeThrough = false;
        bool screenLocked = false;
        bool displaysAsleep = false;
        Seconds secondsSinceInput = 0;
        bool captureToolOpen = false;
        bool keyMonitorInstalled = false;
        bool localKeyMonitorInstalled = false;
        bool secureInput = false;
        std::optional<Seconds> captureStart;
        std::optional<Seconds> captureUntil;
        bool windowDragMoveActive = false;
        bool geometryMotionRunning = false;
        bool highRateGeometryDrag = false;
        Seconds keyboardActivitySeconds = 0;
        Seconds lastNews = distantPast;
    } geometry;

    struct LitPart {
        std::string by;
        WindowInfo window;
        Rect hole;
        bool backed = false;
    };
    std::vector<LitPart> currentLit;
};

} // namespace nokto
