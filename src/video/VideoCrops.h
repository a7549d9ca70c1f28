#pragma once

#include "common/WindowInfo.h"
#include "platform/Geometry.h"
#include "video/VideoHub.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nokto {

// The lighting's small questions about found videos: the rectangle "Only the video" lights in a window (none:
// the whole window), whether a window counts as a player, and the lit video parts the pointer's hit test
// reads. Answers come from the hub's search results; nothing changes.
class VideoCrops {
public:
    void connect(VideoHub& hub);

    std::optional<WindowRect> videoCropRect(const WindowInfo& window) const;
    bool isPlayerWindow(const WindowInfo& window) const;
    // Whether a player key goes to a video: the front app's first window on a covered screen is a player
    // without a Follow spot and, in a browser, its focus was just read to be on no text input.
    bool frontWindowTakesPlayerKeys() const;
    // The kept window's lit video while it stays lit, then the always-lit windows' and the floating players'
    // (screen coordinates).
    std::vector<std::pair<WindowInfo, Rect>> keptWindowStaysLit() const;

private:
    bool hubAlive() const;
    bool keptStaysLit(const WindowInfo& kept) const;

    VideoHub* m_hub = nullptr;
    std::weak_ptr<bool> m_hubAlive;
};

// A found rectangle cut to its window; none when it is not a usable rectangle, lies outside the window, or is
// a player or page result that fills the window (the whole window is lit then).
std::optional<WindowRect> clampVideoRect(const std::optional<WindowRect>& rect, bool isVideo, const WindowRect& bounds);

} // namespace nokto
