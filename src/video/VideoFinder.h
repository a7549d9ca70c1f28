#pragma once

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

class Clock;
class Defaults;

// The video found inside a window. The search walks the window's accessibility tree (VideoFinderWalk.cpp)
// and the lighting reads the rectangles. All rectangles are in window-server coordinates.
namespace VideoFinder {

// How the video was found: a video element, a player around it, or only the page area.
enum class Step { video = 1, player = 2, page = 3 };

struct Found {
    WindowRect frame;  // the part to keep lit: the visible video, clipped to the page and its containers
    WindowRect clip;   // the page area `frame` was clipped to
    std::string label; // role and role description of the match, or how far the search widened
    Step step = Step::video;
    std::optional<WindowRect> rawFrame;   // before the page clip
    std::vector<WindowRect> overlayMasks; // controls and captions over the video that stay dark
    AXElement element;                    // the element whose rectangle `frame` is
    AXElement clipElement;                // the outermost container that cut the video, if any
    std::vector<AXElement> clipElements;  // the containers that cut it, nearest first
    std::vector<AXElement> overlayMaskElements; // the buttons of `overlayMasks`, in order
    friend bool operator==(const Found&, const Found&) = default;
};

// What a search reads with: the other apps' trees, the time for its deadlines, and the word lists users
// may override in the settings.
struct Services {
    Accessibility& accessibility;
    const Clock& clock;
    const Defaults& defaults;
};

// The result of one walk: a video (step video) or a widened area (step player or page), never both.
struct Result {
    std::optional<Found> video;
    std::optional<Found> widened;
};

// Searches the window of `pid` at `frame` for its video. Blocking, for the accessibility queue: at most
// 8000 elements, 40 levels and about 1.5 s. `trace`, when given, receives one line per element looked at.
Result find(const Services& services, pid_t pid, const WindowRect& frame,
            const std::function<void(const std::string&)>& trace = {});

// Re-measures a found video: its element's frame again, cut by the containers that cut it before and by
// `clip` (the window's bounds), and its chat-toggle masks again. None when the element is gone or its
// visible part is smaller than 150 x 150. `noteContent`, when given, hears the element's content key and
// the area it shows in, so a different page in the same place is not taken for the old one.
std::optional<Found> refresh(const Services& services, pid_t pid, const Found& found, std::optional<WindowRect> clip,
                             const std::function<void(const std::string& key, const std::string& area)>& noteContent = {});

// A found video at a new raw frame, cut by its old clip (and `outer`); a tall video keeps its old frame
// when the new one would cut it.
std::optional<Found> rebuild(const Found& found, std::optional<WindowRect> raw, std::optional<WindowRect> outer);

} // namespace VideoFinder

} // namespace nokto
