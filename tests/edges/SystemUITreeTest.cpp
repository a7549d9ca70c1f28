/*
 * Checks how readHUDNode() copies a simulated accessibility tree into HUDNodes, and when it gives
 * up. load() puts one top element under a window of app 42, and readTop() walks down from it as
 * level 1 with a read counter and an absolute deadline. The counter is passed by reference, so a
 * test can start it part-way and see afterwards how many elements were asked. A last test checks
 * which roles take typed text.
 */
#include "edges/SystemUITree.h"

#include "backends/sim/SimAccessibility.h"
#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace system_ui_tree_test {

using nlohmann::json;

// The id is the name by which ax.element() finds the element, while the identifier is the
// attribute that ends up in the HUDNode; here both get the same text.
json element(const std::string& id, const std::string& role, json children = json::array()) {
    return {{"id", id},         {"role", role},     {"subrole", "AXSub"},
            {"identifier", id}, {"size", {20, 10}}, {"children", std::move(children)}};
}

json groups(int count, const std::string& prefix) {
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(element(prefix + std::to_string(i), "AXGroup"));
    return list;
}

// A chain of `levels` nested groups, the outermost called "top".
json chain(int levels) {
    // Built from the inside out, so the node made last is the outermost. At least 2 levels are
    // needed: with 1 the loop does not run and no element is called "top".
    json node = element("level" + std::to_string(levels), "AXGroup");
    for (int i = levels - 1; i >= 1; --i)
        node = element(i == 1 ? "top" : "level" + std::to_string(i), "AXGroup", json::array({node}));
    return node;
}

class SystemUITreeTest : public ::testing::Test {
protected:
    SimRunLoop loop;
    SimAccessibility ax{loop};

    void load(json top) {
        ax.loadApp(42, json{{"windows",
                             json::array({element("window", "AXWindow", json::array({std::move(top)}))})}});
    }
    std::optional<HUDNode> readTop(int& reads, Seconds budget = 0.25) {
        return readHUDNode(ax, loop, ax.element("top"), 1, reads, loop.uptime() + budget);
    }
};

// The walk's three bounds and its one-size-fits-all failure: a limit or a bad answer anywhere gives none
// for the whole child tree.
TEST_F(SystemUITreeTest, BoundsOfOneWalk) {
    // With 12 reads before, the top and three children make 12 + 1 + 3 = 16, and a fourth child
    // makes 17. Seven children cost only 8 reads and six levels at most 6, so those rows meet
    // their own limit and not the one on reads.
    struct Case {
        const char* what;
        json top;
        int readsBefore;
        bool read;
    } cases[] = {
        {"six children are read in full", element("top", "AXGroup", groups(6, "c")), 0, true},
        {"seven children give none", element("top", "AXGroup", groups(7, "c")), 0, false},
        {"a grandchild with seven children gives none up to the top",
         element("top", "AXGroup", json::array({element("mid", "AXGroup", groups(7, "g"))})), 0, false},
        {"the 16th read of a walk still answers", element("top", "AXGroup", groups(3, "c")), 12, true},
        {"the 17th read of a walk gives none, and so does every node above it",
         element("top", "AXGroup", groups(4, "c")), 12, false},
        {"five levels below the window are read", chain(5), 0, true},
        {"a sixth level gives none", chain(6), 0, false},
        {"a child that never answers gives none",
         element("top", "AXGroup",
                 json::array({json{{"id", "hung"}, {"role", "AXGroup"}, {"timesOut", true}}})),
         0, false},
        {"an answer with four values gives none",
         element("top", "AXGroup",
                 json::array({json{{"id", "odd"}, {"role", "AXGroup"}, {"valueCount", 4}}})),
         0, false},
    };
    for (Case& c : cases) {
        load(c.top);
        int reads = c.readsBefore;
        EXPECT_EQ(readTop(reads).has_value(), c.read) << c.what;
    }
}

TEST_F(SystemUITreeTest, NodeKeepsWhatItReadsAndBlanksWhatIsMissingOrMistyped) {
    load(element("top", "AXGroup",
                 json::array({json{{"id", "leaf"}, {"role", "AXButton"}, {"subrole", 7}, {"size", {40, 30}}},
                              json{{"id", "bare"}, {"role", "AXUnknown"}}})));
    int reads = 0;
    const auto top = readTop(reads);
    ASSERT_TRUE(top);
    EXPECT_EQ(reads, 3);
    // The leaf's 7 is not text and becomes an empty subrole, and its id does not stand in for the
    // absent identifier. The bare element has no size and gets 0 x 0.
    const HUDNode expected{
        "AXGroup",
        "AXSub",
        "top",
        {20, 10},
        {HUDNode{"AXButton", "", "", {40, 30}, {}}, HUDNode{"AXUnknown", "", "", {0, 0}, {}}}};
    EXPECT_EQ(*top, expected);
    HUDNode other = expected;
    other.children[0].size.width = 40.5;
    EXPECT_FALSE(*top == other) << "sizes compare exactly";
}

TEST_F(SystemUITreeTest, DeadlineEndsTheWalkWithoutAskingFurther) {
    // Each element takes 0.1 s to answer: the third read starts at 0.2 s, the fourth would start at 0.3 s.
    json slow = element("top", "AXGroup", groups(3, "c"));
    slow["delay"] = 0.1;
    for (auto& child : slow["children"])
        child["delay"] = 0.1;
    load(slow);
    int reads = 0;
    EXPECT_FALSE(readTop(reads));
    // The third read ends at 0.3 s, past the budget of 0.25 s. It is still counted, but the last
    // child is not asked.
    EXPECT_EQ(reads, 3);

    const int asked = ax.readCount();
    reads = 0;
    // A deadline equal to the present moment already counts as passed, and it is checked before
    // the counter goes up.
    EXPECT_FALSE(readHUDNode(ax, loop, ax.element("top"), 1, reads, loop.uptime()));
    EXPECT_EQ(ax.readCount(), asked) << "a walk past its deadline asks nothing";
    EXPECT_EQ(reads, 0);
}

TEST(SystemUITextInputRoles, TakeTypedText) {
    for (const char* role : {"AXTextField", "AXTextArea", "AXComboBox", "AXSearchField"})
        EXPECT_TRUE(textInputRoles().count(role)) << role;
    for (const char* role : {"AXStaticText", "AXButton", "AXGroup"})
        EXPECT_FALSE(textInputRoles().count(role)) << role;
}

} // namespace
} // anonymous namespace
} // namespace nokto
