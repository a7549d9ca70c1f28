// Between walks a found video is only measured again: its element's frame, the containers that cut it and
// the chat toggles over it, a handful of reads against the thousands of a walk.
#include "video/FinderClassTests.h"
#include "video/RectMath.h"
#include "video/VideoFinderParts.h"

#include <cmath>

namespace nokto::VideoFinder {

using namespace rectmath;

namespace {

// contentKey passes this to both of its reads, so one key can wait on it twice: for the element,
// then for its window.
constexpr Seconds keyReadTimeout = 0.25;

// The texts of a content key read from `values`: non-empty texts only.
void appendTexts(std::vector<std::string>& parts, const std::vector<AXValue>& values, std::size_t count) {
    // Both bounds are tested, so a reply shorter than `count` is read as far as it goes. Skipped
    // texts leave no gap, so the parts of a key have no fixed positions.
    for (std::size_t i = 0; i < count && i < values.size(); ++i) {
        if (const std::string* t = axText(values[i]); t && !t->empty())
            parts.push_back(*t);
    }
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

struct ClipContainer {
    WindowRect frame;
    bool overflowClip = false;
};

// The single clipElement counts only when the list is empty. Containers without a frame or under
// 150 by 150 are dropped, and the rest keep their order, because refresh cuts by one after the
// other.
std::vector<ClipContainer> readContainers(Accessibility& ax, const Found& found) {
    std::vector<AXElement> elements = found.clipElements;
    if (elements.empty() && found.clipElement)
        elements.push_back(found.clipElement);
    std::vector<ClipContainer> out;
    for (AXElement e : elements) {
        const Attrs a = readAttrs(ax, e);
        if (atLeast(a.frame, 150, 150))
            out.push_back({*a.frame, hasOverflowClip(a.classes)});
    }
    return out;
}

// The process, and the window bounds when given: where the noted content shows.
std::string areaKey(pid_t pid, std::optional<WindowRect> clip) {
    std::string key = std::to_string(pid);
    if (clip) {
        // The casts drop the fractions, so a shift within the same whole point keeps the key: an x
        // of 10.2 and one of 10.8 both give 10.
        key += ":" + std::to_string(static_cast<long long>(clip->minX())) + "," +
               std::to_string(static_cast<long long>(clip->minY())) + "," +
               std::to_string(static_cast<long long>(clip->width)) + "," +
               std::to_string(static_cast<long long>(clip->height));
    }
    return key;
}

} // namespace

std::string contentKey(Accessibility& ax, AXElement element, const Attrs& attrs) {
    std::vector<std::string> parts{std::to_string(ax.hashOf(element)), attrs.role, attrs.subrole,
                                   attrs.roleDescription, joined(attrs.classes, ",")};
    const AXRead read = ax.readAttributes(element, {"AXTitle", "AXIdentifier", "AXDOMIdentifier", "AXDocument", "AXWindow"},
                                          keyReadTimeout);
    // The window is taken from index 4, so a reply of another length is passed over whole. The key
    // then consists of the hash, the roles and the classes alone.
    if (read.status == AXStatus::ok && read.values.size() == 5) {
        appendTexts(parts, read.values, 4);
        if (const auto* window = std::get_if<AXElement>(&read.values[4]); window && *window) {
            const AXRead w = ax.readAttributes(*window, {"AXTitle", "AXDocument"}, keyReadTimeout);
            if (w.status == AXStatus::ok)
                appendTexts(parts, w.values, 2);
        }
    }
    return joined(parts, "|");
}

// Cuts the old clip by `outer` and the measured frame by the result. Nothing is returned when
// there is no frame, when the clips do not meet, or when less than 150 by 150 stays visible. The
// narrowed clip is stored, so a later refresh of this result starts from it.
std::optional<Found> rebuild(const Found& found, std::optional<WindowRect> raw, std::optional<WindowRect> outer) {
    if (!raw)
        return std::nullopt;
    WindowRect c = found.clip;
    if (outer) {
        const auto cut = meet(c, *outer);
        if (!cut)
            return std::nullopt;
        c = *cut;
    }
    auto f = meet(*raw, c);
    if (!atLeast(f, 150, 150))
        return std::nullopt;
    // A tall video whose element now runs past the clip keeps its visible frame rather than shrinking.
    if (found.step == Step::video) {
        // With a clip from y 0 to 900 and an old frame 400 wide from 50 to 850, an element now at
        // 200 to 1000 would leave only 700 visible. It is still 800 high and runs past the clip,
        // so the old frame stays.
        const auto v = meet(found.frame, c);
        if (v && v->width < 0.85 * v->height && v->height >= 0.85 * c.height && raw->width >= v->width - 4 &&
            raw->height >= v->height - 4 && (raw->minY() < c.minY() - 2 || raw->maxY() > c.maxY() + 2) &&
            f->height < v->height - 2)
            f = v;
    }
    Found out = found;
    out.frame = *f;
    out.clip = c;
    out.rawFrame = raw;
    return out;
}

std::optional<Found> refresh(const Services& services, pid_t pid, const Found& found, std::optional<WindowRect> clip,
                             const std::function<void(const std::string&, const std::string&)>& noteContent) {
    Accessibility& ax = services.accessibility;
    const Attrs attrs = readAttrs(ax, found.element);
    const std::optional<WindowRect> raw = attrs.frame;
    // The content is noted before the frame is rebuilt, so it is reported even when this refresh
    // ends with no result.
    if (raw && noteContent)
        noteContent(contentKey(ax, found.element, attrs), areaKey(pid, clip));
    std::optional<WindowRect> cut;
    if (raw) {
        const std::vector<ClipContainer> containers = readContainers(ax, found);
        WindowRect cur = *raw;
        bool simple = grown(found.clip, 8).contains(*raw);
        for (const ClipContainer& a : containers)
            simple = simple && !a.overflowClip;
        for (const ClipContainer& a : containers) {
            // Each container is judged against the frame as cut so far, so their order can change
            // the outcome. A cut that would leave less than 150 by 150 is ignored rather than
            // losing the video.
            if (!containerClips(a.frame, a.overflowClip, cur, simple, cur))
                continue;
            if (const auto inter = meet(cur, a.frame); atLeast(inter, 150, 150))
                cur = *inter;
        }
        cut = cur;
    }
    std::optional<Found> refreshed = rebuild(found, cut, clip);
    if (!refreshed || found.overlayMaskElements.empty())
        return refreshed;
    refreshed->overlayMasks.clear();
    refreshed->overlayMaskElements.clear();
    // Masks and elements are refilled together so that equal indexes belong together. Only the
    // toggle's size is tested again, not its title or place. One that fails drops out of both
    // lists, so later refreshes of this result no longer measure it.
    for (AXElement button : found.overlayMaskElements) {
        const auto f = axWindowFrame(ax, button);
        if (!f || f->width < 20 || f->width > 220 || f->height < 20 || f->height > 80)
            continue;
        const auto mask = meet(grown(*f, 4), refreshed->frame);
        if (mask && mask->width >= 16 && mask->height >= 16) {
            refreshed->overlayMasks.push_back(*mask);
            refreshed->overlayMaskElements.push_back(button);
        }
    }
    return refreshed;
}

} // namespace nokto::VideoFinder
