/*
 * Adds a window manager's frame to a client's rectangle and takes off its shadow, once each
 * property list is reduced to four plausible sides or to zeros.
 */
#include "backends/linux/VisibleWindowRect.h"

#include <algorithm>

namespace nokto {

namespace {

struct Sides {
    double left = 0, right = 0, top = 0, bottom = 0;
};

// Window managers and toolkits write small numbers here; anything beyond a screen's size is a broken
// property and counts as none.
Sides sidesOf(const std::optional<std::vector<std::uint32_t>>& extents) {
    constexpr std::uint32_t largest = 4096;
    if (!extents || extents->size() < 4)
        return {};
    const auto& e = *extents;
    // One side over the limit drops all four; a -1 stored as unsigned reads as 4294967295 and goes
    // too.
    if (std::any_of(e.begin(), e.begin() + 4, [](std::uint32_t side) { return side > largest; }))
        return {};
    return {double(e[0]), double(e[1]), double(e[2]), double(e[3])};
}

} // namespace

RootRect visibleWindowRect(const RootRect& client, const std::optional<std::vector<std::uint32_t>>& frameExtents,
                           const std::optional<std::vector<std::uint32_t>>& shadowExtents) {
    const Sides frame = sidesOf(frameExtents);
    const Sides shadow = sidesOf(shadowExtents);
    RootRect visible;
    visible.x = client.x - frame.left + shadow.left;
    visible.y = client.y - frame.top + shadow.top;
    // Shadows of 26 left and right turn a width of 800 into 748; larger ones could exceed the
    // client, hence the floor.
    visible.width = std::max(1.0, client.width + frame.left + frame.right - shadow.left - shadow.right);
    visible.height = std::max(1.0, client.height + frame.top + frame.bottom - shadow.top - shadow.bottom);
    return visible;
}

} // namespace nokto
