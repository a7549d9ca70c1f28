/*
 * Runs the black-out against a simulated desktop and checks when the program leaves another app's
 * floating panel out as a heads-up window. openPanel() sets up the windows and loads the element
 * tree that the program then reads for itself. ignoredAfterBlackOut() starts the black-out and
 * takes the verdict from the log, so the panel has to be open before it runs.
 */
#include "../blackout/BlackoutFixture.h"

#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace hud_window_program_test {

using nlohmann::json;

// The default is json::array() because an empty json value would be null and not a list.
json fixtureNode(const std::string& role, const std::string& subrole, Size size,
                 json children = json::array()) {
    return {
        {"role", role}, {"subrole", subrole}, {"size", {size.width, size.height}}, {"children", children}};
}

// The program reading other apps' small windows through its own accessibility reads (the platform's
// element trees), to leave heads-up panels out of the black's window scene.
class HUDWindowProgramTest : public BlackoutFixture {
protected:
    Providers fakes() override {
        return {.modes = &modes, .activity = &activity, .edges = &edges, .windows = &windows};
    }

    // An app with a main window and a 300 x 200 floating window whose element tree holds `content`.
    std::uint32_t openPanel(json content, Seconds delay = 0) {
        addWindow({0, 0, 900, 700}, 10, "Recorder");
        const Rect screenRect{100, 100, 300, 200};
        const std::uint32_t panel = addWindow(screenRect, 10, "Recorder");
        // The window server counts from the top of the 800 point screen, so y becomes 800 - 100 -
        // 200 = 500. The element tree gets these same bounds, so that both describe one panel.
        const WindowRect bounds = toWindowServer(screenRect, 800);
        json window = {{"role", "AXWindow"},
                       {"subrole", "AXFloatingWindow"},
                       {"frame", {{bounds.x, bounds.y}, {bounds.width, bounds.height}}},
                       {"children", std::move(content)}};
        if (delay > 0)
            window["delay"] = delay;
        desk.accessibility().loadApp(10, json{{"windows", json::array({window})}});
        return panel;
    }
    bool ignoredAfterBlackOut(std::uint32_t panel) {
        desk.input().setTrusted(true);
        c().performBlackOutNow();
        advance(1);
        // The panel's number is part of the line, so the main window of the same app cannot
        // satisfy the check.
        return logged("transparent system HUD window ignored: Recorder #" + std::to_string(panel));
    }
};

TEST_F(HUDWindowProgramTest, HeadsUpPanelsAreReadWithinTheirBounds) {
    const json hosting = fixtureNode("AXGroup", "AXHostingView", {280, 180});
    const json button = fixtureNode("AXButton", "", {40, 40});
    const json group = fixtureNode("AXGroup", "", {40, 40});
    // With 0.05 s for the window and 0.1 s for each of the first two children, the 0.25 s are used
    // up before the button's turn.
    json slow = json::array({hosting, group, button});
    for (json& child : slow)
        child["delay"] = 0.1;
    struct Case {
        const char* what;
        json content;
        Seconds delay;
        bool ignored;
    } cases[] = {
        {"a hosting view and a small button", json::array({hosting, button}), 0, true},
        {"a group of six under the hosting view",
         json::array({fixtureNode("AXGroup", "AXHostingView", {280, 180},
                                  json::array({group, group, group, group, group, group}))}),
         0, true},
        {"a group of seven: the tree cannot be read",
         json::array({fixtureNode("AXGroup", "AXHostingView", {280, 180},
                                  json::array({group, group, group, group, group, group, group}))}),
         0, false},
        {"five children of the window: not a heads-up window",
         json::array({hosting, button, hosting, hosting, hosting}), 0, false},
        {"a window that does not answer within 0.12 s", json::array({hosting, button}), 0.12, false},
        {"elements answering in 0.1 s each: the third child would be read after the quarter second", slow,
         0.05, false},
    };
    for (const Case& c : cases) {
        // The test framework has already called SetUp() once and calls TearDown() once more at the
        // end, so this order keeps the calls paired. A log line left by an earlier row could
        // otherwise decide a later one.
        TearDown();
        SetUp();
        // The panel is opened while the argument is evaluated, hence before the black-out starts.
        EXPECT_EQ(ignoredAfterBlackOut(openPanel(c.content, c.delay)), c.ignored) << c.what;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
