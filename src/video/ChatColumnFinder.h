#pragma once

#include "video/VideoFinder.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The chat column of a live stream's page, beside the video already found in the window: a region of at
// least 150 x 150 that the page marks as a chat by its classes or roles and that is not the video, or, on
// sites that mark nothing ("chatSite"), the column right of the video. Blocking, for the accessibility
// queue, within one second; rectangles in window-server coordinates.
std::optional<WindowRect> findChatColumn(const VideoFinder::Services& services, pid_t pid, const std::string& hint,
                                         const WindowRect& bounds, const WindowRect& video);

// The chat's rectangle from one matching element, or none when it is too small, covers the video or spans
// the whole page.
std::optional<WindowRect> chatCandidate(const std::optional<WindowRect>& webClip,
                                        const std::optional<WindowRect>& scrollClip, bool strong,
                                        const WindowRect& frame, const WindowRect& page, const WindowRect& video);

// The column from the video's right edge to the page's, when some page element lies in it beside the video.
std::optional<WindowRect> chatColumnBesideVideo(const std::vector<WindowRect>& candidates, const WindowRect& video,
                                                const WindowRect& page);

// The lower-cased runs of letters and digits of a text ("live_chat" gives live, chat).
std::vector<std::string> textTokens(const std::string& text);

} // namespace nokto
