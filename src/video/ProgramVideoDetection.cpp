#include "video/ProgramVideoDetection.h"

#include "video/ChatColumnFinder.h"

namespace nokto {

VideoFinder::Result ProgramVideoDetection::findVideo(std::int32_t pid, const WindowRect& bounds) {
    return VideoFinder::find(m_finder, pid, bounds);
}

std::optional<VideoFinder::Found> ProgramVideoDetection::refreshVideo(std::int32_t pid, const VideoFinder::Found& found,
                                                                      std::optional<WindowRect> clip) {
    // A different element or document where the video was must not inherit the old black-bar trim.
    return VideoFinder::refresh(m_finder, pid, found, clip, [this](const std::string& key, const std::string& area) {
        m_trimmer.noteContent(key, 0, area);
    });
}

std::optional<WindowRect> ProgramVideoDetection::chatColumn(std::int32_t pid, const std::string& hint,
                                                            const WindowRect& bounds, const WindowRect& video) {
    return findChatColumn(m_finder, pid, hint, bounds, video);
}

} // namespace nokto
