/*
 * Copies a small element tree out of another process, depth first, through recursive calls that
 * share one read counter and one deadline. Any refusal below an element discards the whole result,
 * so a caller gets a complete tree or none.
 */
#include "edges/SystemUITree.h"

namespace nokto {

namespace {

constexpr int deepestLevel = 5;
constexpr int readsPerWalk = 16;
constexpr std::size_t tooManyChildren = 7;
// Sixteen reads that each ran this long would take about 1.9 seconds; the deadline is tested only
// before a read, not during it.
constexpr Seconds elementTimeout = 0.12;

std::string textOrEmpty(const AXValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

} // namespace

// The reader takes the answers by position, so reordering or extending this list means changing
// its indices and its count of five.
const std::vector<std::string>& hudNodeAttributes() {
    static const std::vector<std::string> names{"AXRole", "AXSubrole", "AXIdentifier", "AXSize",
                                                "AXChildren"};
    return names;
}

std::optional<HUDNode> readHUDNode(Accessibility& ax, const Clock& clock, AXElement element, int depth,
                                   int& readsSoFar, Seconds deadline,
                                   const std::vector<std::string>& attributes) {
    if (depth > deepestLevel || clock.uptime() >= deadline)
        return std::nullopt;
    // Counted before the read, so failed reads use up the allowance too.
    if (++readsSoFar > readsPerWalk)
        return std::nullopt;
    const AXRead read = ax.readAttributes(element, attributes, elementTimeout);
    if (read.status != AXStatus::ok || read.values.size() != 5)
        return std::nullopt;
    HUDNode node;
    node.role = textOrEmpty(read.values[0]);
    node.subrole = textOrEmpty(read.values[1]);
    node.identifier = textOrEmpty(read.values[2]);
    if (const auto* size = std::get_if<Size>(&read.values[3]))
        node.size = *size;
    // An element without a child list is a leaf, not a failure.
    const auto* children = std::get_if<std::vector<AXElement>>(&read.values[4]);
    if (!children)
        return node;
    if (children->size() >= tooManyChildren)
        return std::nullopt;
    for (AXElement child : *children) {
        auto childNode = readHUDNode(ax, clock, child, depth + 1, readsSoFar, deadline, attributes);
        if (!childNode)
            return std::nullopt;
        node.children.push_back(std::move(*childNode));
    }
    return node;
}

const std::set<std::string>& textInputRoles() {
    static const std::set<std::string> roles{"AXTextField", "AXTextArea", "AXComboBox", "AXSearchField"};
    return roles;
}

} // namespace nokto
