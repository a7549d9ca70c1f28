#pragma once

#include "platform/Geometry.h"

#include <nlohmann/json_fwd.hpp>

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

// The node as a JSON object with the keys "role", "subrole", "roleDescription", "classes", "frame",
// "childCount", "parent", "depth" ("frame" and "parent" only when present; a frame is
// [[x, y], [width, height]]), and back; none when the object does not hold a node.
nlohmann::ordered_json toJson(const AXNode& node);
std::optional<AXNode> axNodeFromJson(const nlohmann::json& json);

} // namespace nokto
