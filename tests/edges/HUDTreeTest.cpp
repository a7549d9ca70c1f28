/*
 * Feeds hand-built element trees to isHUDTree, with no running program or accessibility reads
 * behind them. node() builds one HUDNode and floating() hangs children under a 300 x 200
 * AXFloatingWindow root, so most rows of the table vary only what lies inside the window. The
 * width and height to be judged go in as arguments beside the tree.
 */
#include "edges/HUDTree.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace hud_tree_test {

HUDNode node(std::string role, Size size = {}, std::string subrole = "", std::string identifier = "",
             std::vector<HUDNode> children = {}) {
    return HUDNode{std::move(role), std::move(subrole), std::move(identifier), size, std::move(children)};
}

HUDNode floating(std::vector<HUDNode> children) {
    return node("AXWindow", {300, 200}, "AXFloatingWindow", "", std::move(children));
}

TEST(HUDTreeTest, ShapesOfHeadsUpWindows) {
    const HUDNode hosting = node("AXGroup", {}, "AXHostingView");
    std::vector<HUDNode> seventeen(17, node("AXGroup"));
    // One of the seventeen is a hosting view, so the row cannot fail for want of one.
    seventeen.front().subrole = "AXHostingView";
    struct Case {
        const char* name;
        HUDNode root;
        bool hud;
    };
    // Shares of the 60,000 square point window: 40 x 40 is 2.7 %, 64 x 64 is 6.8 %. The 70 x 30
    // button takes only 3.5 %, so its width rules it out and not its area.
    const Case cases[] = {
        {"hosting view, group and a 40 pt button", floating({hosting, node("AXGroup"), node("AXButton", {40, 40})}), true},
        {"a 60 pt button is 6 % of the window", floating({hosting, node("AXButton", {60, 60})}), true},
        {"a button wider than 64 pt", floating({hosting, node("AXButton", {70, 30})}), false},
        {"waveform in capitals, 64 pt button",
         floating({hosting, node("AXGroup", {}, "", "VoiceWAVEFORM"), node("AXButton", {64, 64})}), true},
        {"static text", floating({hosting, node("AXStaticText")}), false},
        {"two buttons", floating({hosting, node("AXButton", {10, 10}), node("AXButton", {10, 10})}), false},
        {"seventeen nodes", floating(seventeen), false},
        {"no hosting view", floating({node("AXGroup")}), false},
        {"a standard window", node("AXWindow", {300, 200}, "AXStandardWindow", "", {hosting}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isHUDTree(c.root, 300, 200), c.hud) << c.name;
    // Each call leaves the table's 300 x 200 in one dimension only.
    EXPECT_FALSE(isHUDTree(floating({hosting}), 361, 200)) << "too wide";
    EXPECT_FALSE(isHUDTree(floating({hosting}), 300, 119)) << "too low";
}

} // namespace
} // anonymous namespace
} // namespace nokto
