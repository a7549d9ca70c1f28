#pragma once

#include "platform/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One element of a walk, flattened: what the element said of itself and where it sits in the walk.
struct AXNode {
    std::string role;
    std::string subrole;
    std::string roleDescription;
    std::vector<std::string> classes;
    std::optional<WindowRect> frame;
    int childCount = 0;            // children the element reported, read or not
    std::optional<int> parent;     // the parent's index in the same node list; none for the window
    int depth = 0;                 // 0 for the window
    friend bool operator==(const AXNode&, const AXNode&) = default;
};

} // namespace nokto
