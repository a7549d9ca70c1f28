#pragma once

// The stacking of a window's siblings as kept on our side, changed the way the X server changes it.

#include <xcb/xproto.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace nokto {

// Moves `window` within `bottomToTop` as the server restacks it: directly above or below `sibling`, or to the
// top or the bottom without one. False when the window or the sibling is not in it: the order kept is then
// wrong and is to be read again.
inline bool restackWithin(std::vector<xcb_window_t>& bottomToTop, xcb_window_t window,
                          std::optional<xcb_window_t> sibling, bool above) {
    const auto from = std::find(bottomToTop.begin(), bottomToTop.end(), window);
    if (from == bottomToTop.end())
        return false;
    bottomToTop.erase(from);
    auto to = above ? bottomToTop.end() : bottomToTop.begin();
    if (sibling) {
        to = std::find(bottomToTop.begin(), bottomToTop.end(), *sibling);
        if (to == bottomToTop.end())
            return false;
        if (above)
            ++to;
    }
    bottomToTop.insert(to, window);
    return true;
}

} // namespace nokto
