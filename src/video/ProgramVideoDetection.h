#pragma once

#include "video/RestingBrowserBars.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoCentering.h"
#include "video/VideoCrops.h"
#include "video/VideoDetection.h"
#include "video/VideoHub.h"

#include "platform/Screens.h"

#include <mutex>
#include <set>

namespace nokto {

// Video detection as the program runs it: the video finder and the chat column walk other apps'
// accessibility trees for the kept window and the windows lit beside it, and the black-bar trimmer
// measures the bars of lit videos over the desktop's window captures; the centring slides the kept video
// window to the middle of the main screen and back; lit browser windows rest their bars.
class ProgramVideoDetection final : public NoVideoDetection {
public:
    ProgramVideoDetection(VideoBarTrimmer::Services services, VideoFinder::Services finder, const Screens& screens,
                          WindowMover::Services mover)
        : m_trimmer(services), m_finder(finder), m_screens(screens), m_centering(mover) {}

    // The hub whose kept window the centring moves and whose search results the crops answer from.
    void connect(VideoHub& hub) {
        m_centering.connect(hub);
        m_crops.connect(hub);
        m_bars.connect(hub);
    }

    VideoBarTrimmer* barTrimmer() override { return &m_trimmer; }

    std::optional<KeptVideoOutcome> findVideoWindow(const KeptVideoRequest& request) override;
    ExtraVideoOutcome scanWindowForVideo(const ExtraVideoRequest& request) override;
    VideoFinder::Result findVideo(std::int32_t pid, const WindowRect& bounds) override;
    std::optional<VideoFinder::Found> refreshVideo(std::int32_t pid, const VideoFinder::Found& found,
                                                   std::optional<WindowRect> clip) override;
    std::optional<WindowRect> chatColumn(std::int32_t pid, const std::string& hint, const WindowRect& bounds,
                                         const WindowRect& video) override;
    void enableAppAccessibility(std::int32_t pid) override;
    std::string windowTitle(std::int32_t pid, const WindowRect& bounds) override;
    bool windowFillsScreenOrTile(const WindowInfo& window, const std::vector<WindowInfo>& windows) override;

    std::vector<std::pair<WindowInfo, Rect>> litVideoRects() override { return m_crops.keptWindowStaysLit(); }
    bool isPlayerWindow(const WindowInfo& window) override { return m_crops.isPlayerWindow(window); }
    const VideoCrops& crops() const { return m_crops; }
    bool isPlayerKeyForFrontWindow(std::uint16_t) override { return m_crops.frontWindowTakesPlayerKeys(); }

    void centerKeptWindow() override { m_centering.centerKeptWindow(); }
    void moveCenteredBack() override { m_centering.moveCenteredBack(); }
    void centerAgain() override { m_centering.centerAgain(); }
    bool moverBusy() override { return m_centering.moverBusy(); }
    void restoreCenterOnQuit() override { m_centering.restoreCenterOnQuit(); }
    const VideoCentering& centering() const { return m_centering; }

    void handleBrowserBarClick(Point point) override { m_bars.handleBrowserBarClick(point); }
    LitPart restBarsPart(const LitPart& part) override { return m_bars.restBarsInLitPart(part); }
    void restBrowserBars(WallTime now) override { m_bars.restBrowserBars(now); }

private:
    VideoBarTrimmer m_trimmer;
    VideoFinder::Services m_finder;
    const Screens& m_screens;
    std::mutex m_noticeLock;
    std::set<std::int32_t> m_noticedWithoutTree; // apps already logged as showing no page tree
    VideoCentering m_centering;
    VideoCrops m_crops;
    RestingBrowserBars m_bars;
};

} // namespace nokto
