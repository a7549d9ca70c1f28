#pragma once

#include "platform/Geometry.h"

#include <functional>
#include <string>

namespace nokto {

// One button of a pill: where it sits on the pill's panel and what a click on it does.
class KeptWindowPillButton {
public:
    std::function<void()> onClick = [] {};
    Rect frame; // panel-local points, origin at the bottom-left corner
    std::string title;

    void tap() {
        if (onClick)
            onClick();
    }
};

} // namespace nokto
