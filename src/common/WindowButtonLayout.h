#pragma once

#include <string_view>
#include <vector>

namespace nokto {

enum class WindowButton { close, maximize, minimize };

// Which title-band buttons a window shows at each end, as the desktop arranges its own windows: GNOME's
// "button-layout" text ("appmenu:minimize,maximize,close": the names before the colon at the leading end, the
// rest at the trailing end). Names it does not draw (appmenu, menu, icon, spacer) are skipped.
struct WindowButtonLayout {
    std::vector<WindowButton> leading;
    std::vector<WindowButton> trailing;

    // Minimise, maximise and close at the trailing end, close outermost: where the desktop says nothing.
    static WindowButtonLayout standard();
    // The desktop's text; an empty one reads as the standard layout.
    static WindowButtonLayout parse(std::string_view text);

    friend bool operator==(const WindowButtonLayout&, const WindowButtonLayout&) = default;
};

} // namespace nokto
