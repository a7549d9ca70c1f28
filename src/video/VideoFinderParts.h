#pragma once

#include "video/AXNode.h"
#include "video/ElementReads.h"
#include "video/VideoFinder.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto::VideoFinder {

// The pieces of one walk that the widening, the inner-video search and the masks share; see
// VideoFinderWalk.cpp for the walk that gathers them.

// A possible player area: a web area below the window (`nestedPage`) or an element whose classes name
// player controls (`controls`).
struct Candidate {
    WindowRect frame;
    bool nestedPage = false;
    bool controls = false;
};

// A button-sized element, or one marked as a chat or chat toggle, met during the walk.
struct ButtonInfo {
    AXElement element;
    int index = 0;
    std::string role;
    std::string title;
    std::vector<std::string> classes;
    std::vector<std::string> parentClasses;
    WindowRect frame;
};

struct AreaChoice {
    enum class Kind { candidate, page, none };
    Kind kind = Kind::none;
    WindowRect rect;
};

// Each node's children, by node index.
using ChildrenOf = std::vector<std::vector<int>>;
ChildrenOf childrenOf(const std::vector<AXNode>& nodes);

// Whether the subtree of node `index` looks like an audio player, a link list or text rather than a video.
bool isAudioArea(int index, bool embedded, const ChildrenOf& children, const std::vector<AXNode>& nodes,
                 const std::optional<WindowRect>& rect);
// The area the rectangles cover together, overlaps counted once.
double unionArea(const std::vector<WindowRect>& rects);
std::optional<WindowRect> bestCandidateRect(const std::vector<Candidate>& candidates, const WindowRect& page);
AreaChoice chooseArea(const std::vector<Candidate>& candidates, const std::optional<WindowRect>& page);
bool isVideoSizedEmptyGroup(const std::string& role, const std::string& subrole,
                            const std::vector<std::string>& classes, int childCount, const WindowRect& frame,
                            const WindowRect& page);
bool isChatToggleButton(const std::string& role, const std::string& title, const std::vector<std::string>& classes,
                        const std::vector<std::string>& parentClasses, const WindowRect& frame, const WindowRect& video);

struct Masks {
    std::vector<WindowRect> rects;
    std::vector<AXElement> elements;
};
// The chat toggles over the top-right corner of `video`, merged where they overlap.
Masks overlayMasks(const std::vector<ButtonInfo>& buttons, std::optional<int> videoIndex,
                   const std::vector<AXNode>& nodes, const WindowRect& video);

// What a walk gathered when it found no video, for the widening.
struct Gathered {
    const std::vector<AXNode>& nodes;
    const std::vector<AXElement>& elements;
    std::vector<std::pair<int, Candidate>> candidates; // node index and candidate
    const std::vector<ButtonInfo>& buttons;
    std::optional<std::pair<Found, int>> groupFallback;
    struct EmptyGroup {
        AXElement element;
        int index = 0;
        WindowRect visible;
        WindowRect frame;
    };
    std::vector<EmptyGroup> emptyGroups;
    bool seen = false;
    std::optional<AXElement> bestPage;
    WindowRect page;
};
Result widen(const Gathered& gathered);

// The tightest video inside a matched element.
struct Inner {
    AXElement element;
    WindowRect frame;
    std::optional<std::string> label;
};
bool looksLikeVideoBox(const WindowRect& inner, const WindowRect& outer);
Inner innerVideo(const Services& services, AXElement element, const std::vector<AXElement>& children,
                 const std::vector<std::string>& videoWords, const std::function<void(const std::string&)>& trace,
                 int depth, const WindowRect& frame, Seconds deadline);

// The inner video cut by the containers above the matched node that crop it.
struct Clipped {
    WindowRect rect;
    std::vector<AXElement> clipElements;
    bool passThrough = false;
};
Clipped clipByAncestors(const std::vector<AXNode>& nodes, const std::vector<AXElement>& elements, int index,
                        const WindowRect& inner, const WindowRect& page, const WindowRect& ref);

// A text that changes when the element becomes another element or shows another document.
std::string contentKey(Accessibility& ax, AXElement element, const Attrs& attrs);

// One container's cut of `cur`, shared by the walk and the re-measure: whether it clips.
bool containerClips(const WindowRect& container, bool overflowClip, const WindowRect& cur, bool simple,
                    const WindowRect& ref);

} // namespace nokto::VideoFinder
