#pragma once

#include <optional>

namespace nokto {

// Whether a launcher counts as active: a panel of it is visible, or its shortcut was pressed at most 1.25 s ago.
struct LauncherWatch {
    static constexpr double shortcutWindow = 1.25;
    std::optional<double> shortcutAt;
    bool visible = false;

    void setVisible(bool nowVisible, double now) {
        if (visible && !nowVisible)
            shortcutAt.reset();
        visible = nowVisible;
        if (shortcutAt && (now < *shortcutAt || now - *shortcutAt > shortcutWindow))
            shortcutAt.reset();
    }
    bool isActive(double now) const {
        return visible || (shortcutAt && now >= *shortcutAt && now - *shortcutAt <= shortcutWindow);
    }
};

} // namespace nokto
