/*
 * Checks which control findTextFieldAt() picks for a click, using small element trees in simulated
 * accessibility. Each case loads its tree as the single window of app 42, searches at the click
 * point and compares the result with the element of the expected id, or expects no result.
 */
#include "accessibility/TextFieldSearch.h"

#include "backends/sim/SimAccessibility.h"
#include "backends/sim/SimRunLoop.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace text_field_search_test {

using nlohmann::json;

// Builds one element in the JSON form that loadApp() takes, with the frame as an origin pair and a
// size pair; nested calls passed as children form the tree.
json node(const std::string& id, const std::string& role, WindowRect f, json children = json::array()) {
    return {{"id", id}, {"role", role}, {"frame", {{f.x, f.y}, {f.width, f.height}}}, {"children", children}};
}

// The control a click on a dark window meant: under the point, beside it in a search landmark or group,
// or found in the window near the point.
TEST(TextFieldSearchTest, FindsTheControlTheClickMeant) {
    const WindowRect window{0, 0, 800, 600};
    // The last two clicks bracket the reach beside a field. Both fields end at x = 100 + 300 =
    // 400, so a click at 403 is 3 pt off and finds one, while 406 is 6 pt off and finds none.
    struct Case {
        const char* what;
        json tree;
        WindowPoint click;
        const char* expected; // "" for none
    } cases[] = {
        {"a field under the point",
         node("w", "AXWindow", window, {node("edit", "AXTextField", {100, 100, 300, 30})}), {150, 110}, "edit"},
        {"a search landmark holding its field in a group",
         node("w", "AXWindow", window,
              {node("search", "AXLandmarkSearch", {100, 100, 400, 60},
                    {node("icon", "AXImage", {100, 100, 40, 60}),
                     node("g", "AXGroup", {140, 100, 360, 60}, {node("field", "AXSearchField", {150, 110, 300, 40})})})}),
         {110, 110}, "field"},
        {"no field at the point", node("w", "AXWindow", window, {node("b", "AXButton", {100, 100, 80, 30})}),
         {120, 110}, ""},
        {"a field 3 pt beside the point, found through the window",
         node("w", "AXWindow", window,
              {node("pane", "AXScrollArea", {0, 0, 800, 600}, {node("area", "AXTextArea", {100, 100, 300, 200})})}),
         {403, 150}, "area"},
        {"a field 6 pt away is not the one meant",
         node("w", "AXWindow", window, {node("edit", "AXComboBox", {100, 100, 300, 30})}), {406, 110}, ""},
    };
    // A new simulation for each case keeps the trees apart; the id "edit" occurs in more than one
    // of them.
    for (const Case& c : cases) {
        SimRunLoop loop;
        SimAccessibility ax(loop);
        ax.loadApp(42, json{{"windows", json::array({c.tree})}});
        const auto found = findTextFieldAt(ax, 42, window, c.click);
        if (std::string(c.expected).empty())
            EXPECT_FALSE(found) << c.what;
        else
            EXPECT_EQ(found, ax.element(c.expected)) << c.what;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
