#pragma once

#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

namespace nokto {

// Video detection as the program runs it: the video finder and the chat column walk other apps'
// accessibility trees, and the black-bar trimmer measures the bars of lit videos over the desktop's window
// captures. The browsers and the window mover still answer neutrally.
class ProgramVideoDetection final : public NoVideoDetection {
public:
    ProgramVideoDetection(VideoBarTrimmer::Services services, VideoFinder::Services finder)
        : m_trimmer(services), m_finder(finder) {}

    VideoBarTrimmer* barTrimmer() override { return &m_trimmer; }

    VideoFinder::Result findVideo(std::int32_t pid, const WindowRect& bounds) override;
    std::optional<VideoFinder::Found> refreshVideo(std::int32_t pid, const VideoFinder::Found& found,
                                                   std::optional<WindowRect> clip) override;
    std::optional<WindowRect> chatColumn(std::int32_t pid, const std::string& hint, const WindowRect& bounds,
                                         const WindowRect& video) override;

private:
    VideoBarTrimmer m_trimmer;
    VideoFinder::Services m_finder;
};

} // namespace nokto
