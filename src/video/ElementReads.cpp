/*
 * Turns another app's raw attribute replies into typed values: one element's batch record, a
 * frame, or the window that matches known bounds. Replies come back in the order the names were
 * asked for, so each read checks the status and the number of values before it indexes, then tests
 * the type each value holds. The window match builds on the window frame read and runs it on one
 * window after another, so its cost grows with the app's windows until a near-exact match ends it.
 */
#include "video/ElementReads.h"

#include <cmath>

namespace nokto {

namespace {

constexpr Seconds elementReadTimeout = 0.3;
constexpr Seconds windowReadTimeout = 0.25;
constexpr Seconds applicationReadTimeout = 0.5;

// Checks only the types held, not that the numbers are finite, which is why axWindowFrame tests
// that itself.
std::optional<WindowRect> elementFrameOf(const AXValue& position, const AXValue& size) {
    const auto* p = std::get_if<WindowPoint>(&position);
    const auto* s = std::get_if<Size>(&size);
    if (!p || !s)
        return std::nullopt;
    return WindowRect{p->x, p->y, s->width, s->height};
}

} // namespace

const std::string* axText(const AXValue& value) { return std::get_if<std::string>(&value); }

VideoFinder::Attrs VideoFinder::readAttrs(Accessibility& ax, AXElement element) {
    // The order is tied to the indexes used below (0 for the role up to 7 for the title); a name
    // put in the middle shifts those after it.
    static const std::vector<std::string> names = {"AXRole",     "AXSubrole",      "AXRoleDescription",
                                                   "AXPosition", "AXSize",         "AXChildren",
                                                   "AXDOMClassList", "AXTitle"};
    const AXRead read = ax.readAttributes(element, names, elementReadTimeout);
    Attrs attrs;
    // Only this status sets the flag; other errors return the same empty fields with it clear.
    // innerVideo counts the flag to stop asking an app that no longer answers.
    if (read.status == AXStatus::cannotComplete) {
        attrs.timedOut = true;
        return attrs;
    }
    if (read.status != AXStatus::ok || read.values.size() != names.size())
        return attrs;
    const auto text = [&](std::size_t i) {
        const std::string* t = axText(read.values[i]);
        return t ? *t : std::string();
    };
    attrs.role = text(0);
    attrs.subrole = text(1);
    attrs.roleDescription = text(2);
    attrs.frame = elementFrameOf(read.values[3], read.values[4]);
    if (const auto* children = std::get_if<std::vector<AXElement>>(&read.values[5]))
        attrs.children = *children;
    if (const auto* classes = std::get_if<std::vector<std::string>>(&read.values[6]))
        attrs.classes = *classes;
    attrs.title = text(7);
    return attrs;
}

std::optional<WindowRect> axFrame(Accessibility& ax, AXElement element) {
    const AXRead position = ax.readAttributes(element, {"AXPosition"}, windowReadTimeout);
    // Leaving before the size is asked keeps a dead element to one time-out instead of two.
    if (position.status != AXStatus::ok || position.values.size() != 1)
        return std::nullopt;
    const AXRead size = ax.readAttributes(element, {"AXSize"}, windowReadTimeout);
    if (size.status != AXStatus::ok || size.values.size() != 1)
        return std::nullopt;
    return elementFrameOf(position.values[0], size.values[0]);
}

std::optional<WindowRect> axWindowFrame(Accessibility& ax, AXElement window) {
    const AXRead read = ax.readAttributes(window, {"AXPosition", "AXSize"}, windowReadTimeout);
    if (read.status != AXStatus::ok || read.values.size() != 2)
        return std::nullopt;
    const auto frame = elementFrameOf(read.values[0], read.values[1]);
    // A NaN edge would pass the distance test in axWindowForFrame, because NaN >= 4 is false, and
    // once chosen as best it could not be beaten.
    if (!frame || !frame->isFinite())
        return std::nullopt;
    return frame;
}

std::optional<AXElement> axWindowForFrame(Accessibility& ax, pid_t pid, const WindowRect& bounds) {
    const AXRead read = ax.readAttributes(ax.applicationElement(pid), {"AXWindows"}, applicationReadTimeout);
    if (read.status != AXStatus::ok || read.values.size() != 1)
        return std::nullopt;
    const auto* windows = std::get_if<std::vector<AXElement>>(&read.values[0]);
    if (!windows || windows->empty())
        return std::nullopt;
    std::optional<AXElement> best;
    double bestScore = 0;
    for (AXElement window : *windows) {
        const auto f = axWindowFrame(ax, window);
        if (!f)
            continue;
        const double dx = std::fabs(f->minX() - bounds.minX());
        const double dy = std::fabs(f->minY() - bounds.minY());
        const double dw = std::fabs(f->width - bounds.width);
        const double dh = std::fabs(f->height - bounds.height);
        // Each difference is held to the limit by itself: 3 pt off in all four stays in with a
        // score of 12, while 5 pt off in one is out.
        if (dx >= 4 || dy >= 4 || dw >= 4 || dh >= 4)
            continue;
        const double score = dx + dy + dw + dh;
        if (score <= 0.5)
            return window;
        // The test for an empty best lets the first match in; no score is below the starting 0.
        if (!best || score < bestScore) {
            best = window;
            bestScore = score;
        }
    }
    return best;
}

} // namespace nokto
