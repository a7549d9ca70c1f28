/*
 * Looks for a text-entry element in two ways: up from the element reported under the point, then,
 * when that gives nothing, down through the window's tree. Each attribute read has its own
 * timeout, and the searches are bounded by counts of elements, not by a common deadline. The small
 * readers turn a failed read into an empty role, an empty list or none, so one element that does
 * not answer need not end a downward search.
 */
#include "accessibility/TextFieldSearch.h"

#include "edges/SystemUITree.h"
#include "video/ElementReads.h"

#include <deque>
#include <string>

namespace nokto {

namespace {

constexpr Seconds searchElementTimeout = 0.25;
// The element hit counts as the first of the 8, so at most 7 of its ancestors are tried.
constexpr int ancestorsWalked = 8;
constexpr int groupSearchLimit = 24;
constexpr int windowSearchLimit = 200;

bool isTextEntryRole(const std::string& role) { return textInputRoles().count(role) > 0; }

std::string roleOf(Accessibility& ax, AXElement e) {
    const AXRead read = ax.readAttributes(e, {"AXRole"}, searchElementTimeout);
    if (read.status != AXStatus::ok || read.values.empty())
        return {};
    const std::string* role = axText(read.values[0]);
    return role ? *role : std::string();
}

std::vector<AXElement> childrenOf(Accessibility& ax, AXElement e) {
    const AXRead read = ax.readAttributes(e, {"AXChildren"}, searchElementTimeout);
    if (read.status != AXStatus::ok || read.values.empty())
        return {};
    if (const auto* list = std::get_if<std::vector<AXElement>>(&read.values[0]))
        return *list;
    return {};
}

std::optional<AXElement> parentOf(Accessibility& ax, AXElement e) {
    const AXRead read = ax.readAttributes(e, {"AXParent"}, searchElementTimeout);
    if (read.status != AXStatus::ok || read.values.empty())
        return std::nullopt;
    // A null parent ends the walk just as a missing one does.
    if (const auto* parent = std::get_if<AXElement>(&read.values[0]); parent && *parent)
        return *parent;
    return std::nullopt;
}

bool grownContains(const WindowRect& frame, double by, WindowPoint point) {
    // A negative inset grows the frame: one from x 100 to 150, grown by 8, holds points from 92 to
    // 158, edges included.
    const WindowRect grown = frame.insetBy(-by, -by);
    return point.x >= grown.minX() && point.x <= grown.maxX() && point.y >= grown.minY() && point.y <= grown.maxY();
}

// Breadth first below `root`, taking at most `limit` elements from the queue.
std::optional<AXElement> firstTextEntryBelow(Accessibility& ax, AXElement root) {
    std::deque<AXElement> queue(1, root);
    for (int taken = 0; !queue.empty() && taken < groupSearchLimit; ++taken) {
        const AXElement e = queue.front();
        queue.pop_front();
        // The caller has already tested the root's role. The root still uses up one of the 24,
        // which leaves 23 elements below it.
        if (!(e == root) && isTextEntryRole(roleOf(ax, e)))
            return e;
        for (AXElement c : childrenOf(ax, e))
            queue.push_back(c);
    }
    return std::nullopt;
}

std::optional<AXElement> fromHit(Accessibility& ax, AXElement app, WindowPoint point) {
    const AXHit hit = ax.elementAtPoint(app, point, searchElementTimeout);
    if (hit.status != AXStatus::ok || !hit.element)
        return std::nullopt;
    std::optional<AXElement> e = hit.element;
    for (int i = 0; e && i < ancestorsWalked; ++i, e = parentOf(ax, *e)) {
        const std::string role = roleOf(ax, *e);
        if (isTextEntryRole(role))
            return e;
        // A group without a text entry does not end the walk: its parent is tried next and may
        // search the same elements again.
        if (role == "AXLandmarkSearch" || role == "AXGroup")
            if (auto found = firstTextEntryBelow(ax, *e))
                return found;
    }
    return std::nullopt;
}

std::optional<AXElement> fromWindow(Accessibility& ax, pid_t pid, const WindowRect& bounds, WindowPoint point) {
    const auto window = axWindowForFrame(ax, pid, bounds);
    if (!window)
        return std::nullopt;
    std::deque<AXElement> queue(1, *window);
    for (int taken = 0; !queue.empty() && taken < windowSearchLimit; ++taken) {
        const AXElement e = queue.front();
        queue.pop_front();
        const auto frame = axFrame(ax, e);
        // An element without a frame, or at most 1 pt wide or high, tells nothing about where its
        // children lie, so it is not used to skip them.
        const bool sized = frame && frame->width > 1 && frame->height > 1;
        // The margin for going deeper is wider than the one for a match: a click 6 pt outside a
        // field does not choose it, but its children are still looked at.
        if (sized && !grownContains(*frame, 8, point))
            continue; // neither it nor anything inside it is under the click
        if (frame && isTextEntryRole(roleOf(ax, e)) && grownContains(*frame, 4, point))
            return e;
        for (AXElement c : childrenOf(ax, e))
            queue.push_back(c);
    }
    return std::nullopt;
}

} // namespace

std::optional<AXElement> findTextFieldAt(Accessibility& ax, pid_t pid, const WindowRect& bounds, WindowPoint point) {
    const AXElement app = ax.applicationElement(pid);
    if (app)
        if (auto found = fromHit(ax, app, point))
            return found;
    // Also reached when the app has no element or the hit test failed, since this search starts
    // from the pid and the bounds.
    return fromWindow(ax, pid, bounds, point);
}

} // namespace nokto
