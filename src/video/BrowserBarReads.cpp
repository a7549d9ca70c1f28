/*
 * Walks a window's accessibility tree breadth first for its largest visible page area, and turns
 * the top edge of such an area into the strip of bars above it. Each queued element carries the
 * clip of the scroll areas it lies in, so a page is judged by the part that shows and not by its
 * full scrolled length. When a limit ends the walk early, the best area found so far is still the
 * answer.
 */
#include "video/BrowserBarReads.h"

#include "video/ElementReads.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

namespace nokto {

namespace {

constexpr Seconds readTimeout = 0.3;
constexpr Seconds walkBudget = 0.5;
constexpr std::size_t maximumEntries = 3000;
constexpr int unansweredInARow = 3;
constexpr double thinnestBrowserBars = 8;

struct Entry {
    AXElement element;
    std::optional<WindowRect> clip;
};

// The page areas that count: at least half the window (and 240 pt) wide and a quarter of it (at most
// 120 pt) tall, so side panels and small embedded pages never do.
struct PageMinimum {
    double width = 0;
    double height = 0;
    // A 1000 × 800 window asks for a page of 500 × 120, a 400 × 300 one for 240 × 75.
    explicit PageMinimum(const WindowRect& bounds)
        : width(std::max(0.5 * bounds.width, 240.0)), height(std::min(0.25 * bounds.height, 120.0)) {}
};

std::optional<WindowRect> frameOf(const AXValue& position, const AXValue& size) {
    const auto* p = std::get_if<WindowPoint>(&position);
    const auto* s = std::get_if<Size>(&size);
    // Written as !(x > 0) and with finite checks so that a NaN or infinite value from another app
    // never reaches the area comparisons.
    if (!p || !s || !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(s->width) ||
        !std::isfinite(s->height) || !(s->width > 0) || !(s->height > 0))
        return std::nullopt;
    return WindowRect{p->x, p->y, s->width, s->height};
}

// The part of a page area the user can see: inside its scroll area and the window.
std::optional<WindowRect> visiblePart(const WindowRect& frame, const std::optional<WindowRect>& clip,
                                      const WindowRect& bounds) {
    const std::optional<WindowRect> clipped = clip ? intersection(frame, *clip) : std::optional(frame);
    return clipped ? intersection(*clipped, bounds) : std::nullopt;
}

// The clip a scroll area gives its children.
std::optional<WindowRect> childClip(const std::optional<WindowRect>& frame,
                                    const std::optional<WindowRect>& clip, const WindowRect& bounds) {
    if (!frame)
        return clip;
    const std::optional<WindowRect> c = intersection(*frame, bounds);
    // A scroll area with no frame, or with no more than a sliver inside the window, passes on the
    // clip it was given, so a page below it can still be found.
    if (!c || !(c->width > 1) || !(c->height > 1))
        return clip;
    return clip ? intersection(*clip, *c) : c;
}

} // namespace

std::optional<WindowRect> findWebArea(Accessibility& ax, const Clock& clock, std::int32_t pid,
                                      const WindowRect& bounds) {
    const std::optional<AXElement> root = axWindowForFrame(ax, pid, bounds);
    if (!root)
        return std::nullopt;
    const Seconds deadline = clock.uptime() + walkBudget;
    const PageMinimum minimum(bounds);
    std::optional<WindowRect> best;
    double bestArea = 0;
    int unanswered = 0;
    std::unordered_set<AXElement> visited;
    std::deque<Entry> queue{{*root, std::nullopt}};
    static const std::vector<std::string> names{"AXRole", "AXPosition", "AXSize", "AXChildren"};

    // The deadline is looked at only between reads, so the last read may run past it. Repeated
    // elements count towards the entry limit too.
    for (std::size_t taken = 0; !queue.empty() && taken < maximumEntries && clock.uptime() < deadline;
         ++taken) {
        const Entry entry = queue.front();
        queue.pop_front();
        // An element can be reached by more than one path; reading it once keeps a loop in the
        // tree from using up the budget.
        if (!visited.insert(entry.element).second)
            continue;
        const AXRead read = ax.readAttributes(entry.element, names, readTimeout);
        // Only unanswered reads in a row count: one costs that element and its subtree, the third
        // ends the walk. Other failures skip the element and leave the count as it is.
        if (read.status == AXStatus::cannotComplete) {
            if (++unanswered >= unansweredInARow)
                break;
            continue;
        }
        if (read.status != AXStatus::ok || read.values.size() != names.size())
            continue;
        unanswered = 0;

        const std::string* role = axText(read.values[0]);
        const std::optional<WindowRect> frame = frameOf(read.values[1], read.values[2]);
        if (role && *role == "AXWebArea") {
            const std::optional<WindowRect> visible =
                frame ? visiblePart(*frame, entry.clip, bounds) : std::nullopt;
            if (visible && visible->width >= minimum.width && visible->height >= minimum.height &&
                visible->area() > bestArea) {
                best = visible;
                bestArea = visible->area();
            }
            continue; // the page's own content is never walked
        }
        // A scroll area narrows the clip for its children only; other roles hand on the clip they
        // got.
        const std::optional<WindowRect> clip =
            role && *role == "AXScrollArea" ? childClip(frame, entry.clip, bounds) : entry.clip;
        if (const auto* children = std::get_if<std::vector<AXElement>>(&read.values[3]))
            for (AXElement child : *children)
                queue.push_back({child, clip});
    }
    return best;
}

std::optional<WindowRect> barsFromWebArea(const std::optional<WindowRect>& web, const WindowRect& bounds) {
    if (!web || !(web->width > 0) || !(web->height > 0) || !web->intersects(bounds))
        return std::nullopt;
    // With the window's top at 100 and the page's at 190 the strip is 90 pt tall. It keeps the
    // window's own position, whereas MeasuredBrowserBars holds strips relative to the window's
    // corner.
    const double top = web->minY() - bounds.minY();
    if (top < thinnestBrowserBars || top > 0.5 * bounds.height)
        return std::nullopt;
    return WindowRect{bounds.minX(), bounds.minY(), bounds.width, top};
}

} // namespace nokto
