#include "video/ProgramVideoDetection.h"

#include "common/Log.h"
#include "video/ChatColumnFinder.h"
#include "video/ElementReads.h"
#include "video/ExtraVideoScan.h"
#include "video/KeptVideoWindowSearch.h"
#include "video/WindowFillsScreen.h"

namespace nokto {

std::optional<KeptVideoOutcome> ProgramVideoDetection::findVideoWindow(const KeptVideoRequest& request) {
    return searchKeptVideoWindow(*this, request);
}

ExtraVideoOutcome ProgramVideoDetection::scanWindowForVideo(const ExtraVideoRequest& request) {
    return scanExtraVideoWindows(*this, request);
}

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

// The desktop's accessibility has no switch that turns an app's web content on from outside: a browser
// shows its page tree only when started with its accessibility on. An app whose accessible object has no
// children, or that has no accessible object at all, is noted once, so the log tells why its video is never
// found. Its windows alone say nothing: the desktop lists them whether or not the app shows a tree.
void ProgramVideoDetection::enableAppAccessibility(std::int32_t pid) {
    Accessibility& ax = m_finder.accessibility;
    const AXElement app = ax.applicationElement(pid);
    bool hasTree = false;
    if (app) {
        const AXRead read = ax.readAttributes(app, {"AXChildren"}, 0.5);
        if (read.status == AXStatus::ok && !read.values.empty())
            if (const auto* windows = std::get_if<std::vector<AXElement>>(&read.values[0]))
                hasTree = !windows->empty();
    }
    if (hasTree)
        return;
    const std::lock_guard lock(m_noticeLock);
    if (m_noticedWithoutTree.insert(pid).second)
        logLine("video: process " + std::to_string(pid) +
                " shows no accessibility tree, so nothing inside its windows can be read (a browser shows its tree "
                "only when started with its accessibility on)");
}

std::string ProgramVideoDetection::windowTitle(std::int32_t pid, const WindowRect& bounds) {
    Accessibility& ax = m_finder.accessibility;
    const std::optional<AXElement> window = axWindowForFrame(ax, pid, bounds);
    if (!window)
        return {};
    const AXRead read = ax.readAttributes(*window, {"AXTitle"}, 0.25);
    if (read.status != AXStatus::ok || read.values.empty())
        return {};
    const std::string* title = axText(read.values[0]);
    return title ? *title : std::string();
}

bool ProgramVideoDetection::windowFillsScreenOrTile(const WindowInfo& window, const std::vector<WindowInfo>& windows) {
    return nokto::windowFillsScreenOrTile(window, windows, m_screens.screens());
}

} // namespace nokto
