#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>

namespace nokto {

// Where the text focus of the frontmost browser was at the last read. The bar rules, the typing rules and
// the clicks on the black read it; an invalidation sets `at` to the distant past.
struct BrowserFocus {
    std::optional<std::int32_t> pid;
    std::optional<WindowRect> frame;     // window-server coordinates
    std::optional<bool> isTextInput;     // none: the focused element's role could not be read
    WallTime at = distantPast;
};

// A read of the focus of `pid` from less than a second ago says it is on no text input: keys there are no
// typing. A missing, stale or unreadable read never says so.
inline bool focusReadOffText(const BrowserFocus& focus, std::int32_t pid, WallTime now) {
    return focus.pid == pid && now - focus.at < 1 && focus.isTextInput == false;
}

} // namespace nokto
