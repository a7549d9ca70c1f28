#pragma once

// Video (src/video/): finding the video in a window, its bars, browsers and their tabs, centring and
// cropping a kept video. `VideoDetection` is what the hub asks of it, `VideoHub` what the centring, the crops and
// the resting bars ask of the hub; the hub's side (the kept video's lighting, browser focus and navigation) is in
// src/hub/video/.

#include "common/WindowInfo.h"
// The kept-window search's request and outcome records and the lit part are the lighting's value types;
// the search itself is ours.
#include "video/KeptVideoSearch.h"
#include "overlay/LitPart.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

class VideoBarTrimmer;

// What the hub asks of video detection: the video finder over accessibility trees, the browsers and their
// bars, the window mover that centres a video window and puts it back. `NoVideoDetection` finds nothing
// and moves nothing.
class VideoDetection {
public:
    virtual ~VideoDetection() = default;

    // --- Black bars ---------------------------------------------------------------------------------------
    // The black-bar trimmer whose cache the lit video frames read; none when bars are never trimmed.
    virtual VideoBarTrimmer* barTrimmer() = 0;

    // --- Searches, run on the accessibility queue ------------------------------------------------------
    // Searches for the kept window's video.
    virtual std::optional<KeptVideoOutcome> findVideoWindow(const KeptVideoRequest& request) = 0;
    // Scans the media windows lit beside the kept one for their videos.
    virtual ExtraVideoOutcome scanWindowForVideo(const ExtraVideoRequest& request) = 0;
    // Walks the window of `pid` at `bounds` for its video; nothing found gives an empty result.
    virtual VideoFinder::Result findVideo(std::int32_t pid, const WindowRect& bounds) = 0;
    // Measures a found video of `pid` again, cut to `clip` (the window's bounds); none when it is gone.
    virtual std::optional<VideoFinder::Found> refreshVideo(std::int32_t pid, const VideoFinder::Found& found,
                                                           std::optional<WindowRect> clip) = 0;
    // The chat column beside a found video; `hint` is the window's title and owner name.
    virtual std::optional<WindowRect> chatColumn(std::int32_t pid, const std::string& hint, const WindowRect& bounds,
                                                 const WindowRect& video) = 0;
    // Switches on the web-content accessibility of an app.
    virtual void enableAppAccessibility(std::int32_t pid) = 0;
    // The title of the window of `pid` at `bounds` as its accessibility tree gives it; empty when unknown.
    virtual std::string windowTitle(std::int32_t pid, const WindowRect& bounds) = 0;

    // --- Browsers -----------------------------------------------------------------------------------------
    virtual void handleBrowserBarClick(Point point) = 0;
    // A browser window whose bars rest keeps only its page lit.
    virtual LitPart restBarsPart(const LitPart& part) = 0;
    virtual void restBrowserBars(WallTime now) = 0;
    virtual bool isPlayerKeyForFrontWindow(std::uint16_t keyCode) = 0;

    // --- Lit videos -------------------------------------------------------------------------------------
    virtual bool windowFillsScreenOrTile(const WindowInfo& window, const std::vector<WindowInfo>& windows) = 0;
    // The windows whose video stays lit, each with its lit video rectangle (screen coordinates).
    virtual std::vector<std::pair<WindowInfo, Rect>> litVideoRects() = 0;
    // A window lit for its video, or a floating player.
    virtual bool isPlayerWindow(const WindowInfo& window) = 0;

    // --- Window mover -----------------------------------------------------------------------------------
    // Centres the kept video window on its screen.
    virtual void centerKeptWindow() = 0;
    virtual void moveCenteredBack() = 0;
    // The centring settings changed while on: the window goes back to its place at once and is centred anew.
    virtual void centerAgain() = 0;
    virtual bool moverBusy() = 0;
    virtual void restoreCenterOnQuit() = 0;
};

class NoVideoDetection : public VideoDetection {
public:
    VideoBarTrimmer* barTrimmer() override { return nullptr; }
    std::optional<KeptVideoOutcome> findVideoWindow(const KeptVideoRequest&) override { return std::nullopt; }
    ExtraVideoOutcome scanWindowForVideo(const ExtraVideoRequest&) override { return {}; }
    VideoFinder::Result findVideo(std::int32_t, const WindowRect&) override { return {}; }
    std::optional<VideoFinder::Found> refreshVideo(std::int32_t, const VideoFinder::Found&,
                                                   std::optional<WindowRect>) override {
        return std::nullopt;
    }
    std::optional<WindowRect> chatColumn(std::int32_t, const std::string&, const WindowRect&, const WindowRect&) override {
        return std::nullopt;
    }
    void enableAppAccessibility(std::int32_t) override {}
    std::string windowTitle(std::int32_t, const WindowRect&) override { return {}; }
    void handleBrowserBarClick(Point) override {}
    LitPart restBarsPart(const LitPart& part) override { return part; }
    void restBrowserBars(WallTime) override {}
    bool isPlayerKeyForFrontWindow(std::uint16_t) override { return false; }
    bool windowFillsScreenOrTile(const WindowInfo&, const std::vector<WindowInfo>&) override { return false; }
    std::vector<std::pair<WindowInfo, Rect>> litVideoRects() override { return {}; }
    bool isPlayerWindow(const WindowInfo&) override { return false; }
    void centerKeptWindow() override {}
    void moveCenteredBack() override {}
    void centerAgain() override {}
    bool moverBusy() override { return false; }
    void restoreCenterOnQuit() override {}
};

} // namespace nokto
