#pragma once

#include "platform/Geometry.h"
#include "platform/Panels.h"

#include <functional>
#include <optional>

namespace nokto {

// The click catcher of a cover or backdrop panel: single clicks (optionally at mouse-up), double and
// triple clicks; the right button is swallowed.
class CoverClickView {
public:
    std::function<void(Point)> onClickAt = [](Point) {};
    std::function<void()> onDoubleClick = [] {};
    std::function<void()> onTripleClick = [] {};
    std::function<bool(Point)> canClickAt = [](Point) { return true; };
    std::function<bool()> deferUntilUp = [] { return false; };
    std::optional<Point> pending;

    void handle(const MouseEvent& event);
};

} // namespace nokto
