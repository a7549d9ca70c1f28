/*
 * Turns a node into JSON and back. The reader looks up the keys the writer sets, so a key renamed
 * in one must be renamed in the other.
 */
#include "video/AXNode.h"

#include <nlohmann/json.hpp>

namespace nokto {

nlohmann::ordered_json toJson(const AXNode& node) {
    nlohmann::ordered_json j;
    j["role"] = node.role;
    j["subrole"] = node.subrole;
    j["roleDescription"] = node.roleDescription;
    j["classes"] = node.classes;
    // Written as two pairs, [[x, y], [width, height]]; a node without a frame gets no key at all,
    // not a null.
    if (node.frame)
        j["frame"] = {{node.frame->x, node.frame->y}, {node.frame->width, node.frame->height}};
    j["childCount"] = node.childCount;
    if (node.parent)
        j["parent"] = *node.parent;
    j["depth"] = node.depth;
    return j;
}

std::optional<AXNode> axNodeFromJson(const nlohmann::json& j) {
    // A missing key or a value of the wrong type throws, so a damaged node is refused whole
    // instead of coming back half filled.
    try {
        AXNode node;
        node.role = j.at("role").get<std::string>();
        node.subrole = j.at("subrole").get<std::string>();
        node.roleDescription = j.at("roleDescription").get<std::string>();
        node.classes = j.at("classes").get<std::vector<std::string>>();
        if (j.contains("frame")) {
            const auto& f = j["frame"];
            node.frame = WindowRect{f.at(0).at(0).get<double>(), f.at(0).at(1).get<double>(),
                                    f.at(1).at(0).get<double>(), f.at(1).at(1).get<double>()};
        }
        node.childCount = j.at("childCount").get<int>();
        if (j.contains("parent"))
            node.parent = j["parent"].get<int>();
        node.depth = j.at("depth").get<int>();
        return node;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace nokto
