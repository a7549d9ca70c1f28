// A matched video element is often a wrapper: the player box around a smaller picture, or a box that shows
// only part of a larger, cropped picture. Here the match is refined: the tightest video inside it, then
// the cut of the containers above it that hide its overflow.
#include "platform/Clock.h"
#include "video/FinderClassTests.h"
#include "video/RectMath.h"
#include "video/VideoFinderParts.h"

#include <cmath>
#include <deque>
#include <sstream>
#include <unordered_set>

namespace nokto::VideoFinder {

using namespace rectmath;

namespace {

// Both limits, with the deadline, bound the search on a large page: at most 300 entries taken from
// the queue, and nothing read more than six levels below the match.
constexpr int innerReadLimit = 300;
constexpr int innerLevelLimit = 6;

// The rectangle a descendant shows inside the matched frame: a tall picture running past the box is
// centred in it; otherwise the descendant, or its part inside the box.
WindowRect shownInside(const WindowRect& d, const WindowRect& frame, const WindowRect& z) {
    const bool runsPast = d.minY() < frame.minY() - 2 || d.maxY() > frame.maxY() + 2;
    // In a frame 1000 x 500 with its top at 0, a picture 300 x 400 starting at 300 runs past the
    // bottom. It is narrower than 850 and at least 350 high, so it keeps its height of 400 and
    // moves to a top of 50.
    if (runsPast && d.width < 0.85 * frame.width && d.height >= 0.7 * frame.height) {
        const double h = std::fmin(frame.height, d.height);
        return {d.minX(), frame.minY() + (frame.height - h) / 2, d.width, h};
    }
    return grown(frame, 2).contains(d) ? d : z;
}

bool isVideoDescendant(const Attrs& d, const std::vector<std::string>& videoWords) {
    // The role description is text for people and may carry accents, so it is folded as well as
    // lower-cased; the roles need only lower-casing.
    const std::vector<std::string> keys{lowercased(d.role), lowercased(d.subrole), foldedLowercase(d.roleDescription)};
    if (sharesString(keys, videoWords))
        return true;
    return hasVideoMatchClass(d.classes, videoWords);
}

std::string describe(const WindowRect& r) {
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
    return out.str();
}

} // namespace

bool looksLikeVideoBox(const WindowRect& inner, const WindowRect& outer) {
    if (inner.width < 150 || inner.height < 150)
        return false;
    // Too small a share is more likely a detail than the picture, and from 94 % on the box would
    // hardly tighten the result.
    if (inner.area() < 0.22 * outer.area() || inner.area() >= 0.94 * outer.area())
        return false;
    // The picture must be centred on one axis and nearly fill the other, as with bars at the sides
    // or above and below. In a box of 1000 x 500, a centred 281 x 500 passes: it has 28 % of the
    // area, the full height and an aspect of 0.562, close to 9:16.
    const bool centredAcross = std::fabs(inner.midX() - outer.midX()) <= 24 && inner.height >= 0.82 * outer.height;
    const bool centredDown = std::fabs(inner.midY() - outer.midY()) <= 24 && inner.width >= 0.82 * outer.width;
    if (!centredAcross && !centredDown)
        return false;
    const double aspect = inner.width / inner.height;
    if (std::fabs(aspect - 1) <= 0.08)
        return true;
    for (double shape : {6.0 / 13, 9.0 / 16, 4.0 / 5, 4.0 / 3, 16.0 / 9, 7.0 / 3}) {
        // The tolerance is relative here, so 16:9 takes aspects from about 1.64 to 1.92; the
        // square above uses a fixed 0.08.
        if (std::fabs(aspect - shape) <= 0.08 * shape)
            return true;
    }
    return false;
}

// Searches breadth first below the match. The answer starts as the match itself with its full
// frame and no label, so a search that finds nothing or is cut short still returns something
// usable.
Inner innerVideo(const Services& services, AXElement element, const std::vector<AXElement>& children,
                 const std::vector<std::string>& videoWords, const std::function<void(const std::string&)>& trace,
                 int depth, const WindowRect& frame, Seconds deadline) {
    Inner best{element, frame, std::nullopt};
    bool found = false;
    struct Entry {
        AXElement element;
        int level;
    };
    std::deque<Entry> queue;
    for (AXElement c : children)
        queue.push_back({c, 1});
    std::unordered_set<AXElement> visited{element};
    int taken = 0;
    int timeoutsInARow = 0;
    while (!queue.empty() && taken < innerReadLimit && services.clock.uptime() < deadline) {
        const Entry entry = queue.front();
        queue.pop_front();
        // Counted before the skip below, so repeated and too deep entries use up the limit too.
        ++taken;
        if (entry.level > innerLevelLimit || visited.count(entry.element))
            continue;
        visited.insert(entry.element);
        const Attrs d = readAttrs(services.accessibility, entry.element);
        if (d.timedOut) {
            // A single time-out loses only that element; two in a row are taken as an app that has
            // stopped answering, and the best so far is returned.
            if (++timeoutsInARow >= 2)
                break;
            continue;
        }
        timeoutsInARow = 0;
        // Only the sides must lie within the frame. Height is left open because a cropped picture
        // may run past the top or bottom; the overlap tested next must still show 150 x 150.
        if (d.frame && d.frame->width >= 150 && d.frame->height >= 150 && d.frame->minX() >= frame.minX() - 2 &&
            d.frame->maxX() <= frame.maxX() + 2) {
            const auto z = meet(*d.frame, grown(frame, 2));
            if (atLeast(z, 150, 150)) {
                const WindowRect r = shownInside(*d.frame, frame, *z);
                const bool isVideo = isVideoDescendant(d, videoWords);
                // Shape alone counts only for groups and images, and only until a marked video is
                // found; after that, a look-alike can no longer replace it.
                const bool boxLike = !isVideo && !found && (d.role == "AXGroup" || d.role == "AXImage") &&
                                     looksLikeVideoBox(r, best.frame);
                if (trace)
                    trace(std::string(std::min(depth + entry.level, 40), ' ') + d.role + " " + d.subrole + " '" +
                          d.roleDescription + "' " + describe(r) + (isVideo || boxLike ? "  <== inner VIDEO" : ""));
                // An equal area also wins, so of several boxes of the same size the last one
                // reached, never a shallower one, is kept.
                if ((isVideo || boxLike) && r.area() <= best.frame.area()) {
                    best = {entry.element, r, d.role + "/" + d.roleDescription + " inner"};
                    found = found || isVideo;
                }
            }
        }
        // Children are queued even when the element itself did not qualify, since a wrapper
        // without a usable frame can still hold the video.
        for (AXElement c : d.children)
            queue.push_back({c, entry.level + 1});
    }
    return best;
}

bool containerClips(const WindowRect& a, bool overflowClip, const WindowRect& cur, bool simple, const WindowRect& ref) {
    // A crop keeps the top and bottom and cuts the sides: a container 1000 wide around a picture
    // 1600 wide of the same height. This counts even when simple is true.
    const bool crop = std::fabs(a.minY() - cur.minY()) <= 4 && std::fabs(a.maxY() - cur.maxY()) <= 4 &&
                      a.width < cur.width && a.minX() >= cur.minX() - 2 && a.maxX() <= cur.maxX() + 2;
    if (crop || overflowClip)
        return true;
    // Without that pattern or a clip class, the container must lie within the current rectangle,
    // be smaller by more than 1 and keep half of ref both ways, so that a small overlay does not
    // cut the picture.
    return !simple && grown(cur, 4).contains(a) && (a.width < cur.width - 1 || a.height < cur.height - 1) &&
           a.width >= 0.5 * ref.width && a.height >= 0.5 * ref.height;
}

Clipped clipByAncestors(const std::vector<AXNode>& nodes, const std::vector<AXElement>& elements, int index,
                        const WindowRect& inner, const WindowRect& page, const WindowRect& ref) {
    // Nearest first, ending below the web area. The indexes serve both nodes and elements, so the
    // two lists must run in parallel.
    std::vector<int> ancestors;
    for (std::optional<int> a = nodes[index].parent; a && nodes[*a].role != "AXWebArea"; a = nodes[*a].parent)
        ancestors.push_back(*a);
    bool noClip = true;
    for (int a : ancestors) {
        if (nodes[a].role == "AXGroup" && hasOverflowClip(nodes[a].classes)) {
            noClip = false;
            break;
        }
    }
    // With no clipping class above and the picture within the page, nothing suggests hidden
    // overflow, and containerClips then accepts only the side crop.
    const bool simple = noClip && grown(page, 8).contains(inner);
    Clipped out{inner, {}, false};
    for (int a : ancestors) {
        const AXNode& n = nodes[a];
        // Gathered before the role and size checks, so an ancestor that cannot clip still counts
        // for this flag.
        out.passThrough = out.passThrough || hasPointerEventsNone(n.classes);
        if (n.role != "AXGroup" || !atLeast(n.frame, 150, 150))
            continue;
        // Compared with the rectangle as cut so far, so each outer container works on what the
        // inner ones left.
        if (!containerClips(*n.frame, hasOverflowClip(n.classes), out.rect, simple, ref))
            continue;
        const auto cut = meet(out.rect, *n.frame);
        // A cut that would leave less than 150 x 150, or that takes off no more than 0.5 either
        // way, is ignored, and its container is not listed as a clipping one.
        if (atLeast(cut, 150, 150) && (cut->width < out.rect.width - 0.5 || cut->height < out.rect.height - 0.5)) {
            out.clipElements.push_back(elements[a]);
            out.rect = *cut;
        }
    }
    return out;
}

} // namespace nokto::VideoFinder
