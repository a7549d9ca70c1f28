/*
 * Checks the rules that recognise panels and windows from plain window records, without a
 * simulated desktop. Launcher-like panels are judged by owner, layer, size, process and the
 * covered screens, and pop-up menus by layer, bounds and alpha. The last test covers the front
 * window of a process, the flipped pointer position and the names of utility apps. Many rows sit
 * just on either side of a limit, so a changed limit shows up as one named failure.
 */
#include "modes/PointerPanels.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace pointer_panels_test {

// Equals the height of the one covered screen below; the two have to change together.
constexpr double H = 1000;
const std::vector<Rect> covered{{0, 0, 1600, 1000}};

// The process defaults to 50 because the calls below pass 1 as our own; a row becomes our own
// panel by giving pid 1.
WindowInfo panel(const std::string& owner, WindowRect bounds, int layer, std::int32_t pid = 50) {
    return WindowInfo{7, pid, owner, bounds, layer};
}

TEST(PointerPanelsTest, LauncherPanelsAtTheirLimits) {
    // Lies inside each window of the table, so a refused row fails on its owner, layer, size or
    // process and not on the pointer. The 60 pt high Alfred row starts at 250 for this reason:
    // from 200 it would end at 260, above the pointer's y of 300.
    const WindowPoint inside{300, 300};
    struct Case {
        const char* what;
        WindowInfo window;
        bool panel;
    } cases[] = {
        {"a launcher at layer 0", panel("Raycast", {200, 200, 600, 300}, 0), false},
        {"a launcher at layer 25", panel("Raycast", {200, 200, 600, 300}, 25), false},
        {"Alfred 199 pt wide", panel("Alfred", {200, 200, 199, 300}, 8), false},
        {"Alfred 200 x 60", panel("Alfred", {250, 250, 200, 60}, 8), true},
        {"rofi by its window class", panel("Rofi", {200, 200, 600, 300}, 8), true},
        {"a dictation panel 720 x 260", panel("superwhisper", {200, 200, 720, 260}, 8), true},
        {"a dictation panel 721 wide", panel("Superwhisper", {200, 200, 721, 260}, 8), false},
        {"a dictation panel at layer 24", panel("Superwhisper", {200, 200, 400, 200}, 24), false},
        {"a launcher filling the screen within 2 pt", panel("Raycast", {1, 1, 1598, 998}, 8), false},
        {"our own panel", panel("Raycast", {200, 200, 600, 300}, 8, 1), false},
        {"a system prompt", panel("Polkit-gnome-authentication-agent-1", {200, 200, 400, 200}, 8), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launcherPanelUnder({c.window}, covered, 1, inside, H).has_value(), c.panel) << c.what;
    EXPECT_FALSE(launcherPanelShown({panel("Raycast", {1, 1, 1598, 998}, 8)}, covered, 1, H)) << "fills the screen";
    // This call takes no pointer: the panel starts at x 400, so it would miss the point used
    // above, yet it counts as shown.
    EXPECT_TRUE(launcherPanelShown({panel("Rofi", {400, 300, 600, 300}, 8)}, covered, 1, H));
    EXPECT_FALSE(launcherPanelShown({panel("Rofi", {400, 300, 600, 300}, 8)}, {}, 1, H)) << "no covered screen";
}

TEST(PointerPanelsTest, PopUpMenusNeedLayerSizeAndAlpha) {
    const auto record = [](double w, double h, std::optional<double> alpha) {
        Value::Object r{{WindowKeys::layer, Value(101)},
                        {WindowKeys::bounds, Value(Value::Object{{"x", Value(100.0)},
                                                                 {"y", Value(100.0)},
                                                                 {"width", Value(w)},
                                                                 {"height", Value(h)}})}};
        // Without a value the key is left out altogether, which is how the unreadable case is
        // made.
        if (alpha)
            r[WindowKeys::alpha] = Value(*alpha);
        return Value(r);
    };
    // The records start at 100, 100, so even the 20 pt wide one, ending at x 120, contains this
    // point and is refused for its width alone.
    const WindowPoint p{110, 110};
    EXPECT_TRUE(popUpMenuAt(Value::Array{record(200, 300, 1.0)}, p));
    EXPECT_TRUE(popUpMenuAt(Value::Array{record(200, 300, std::nullopt)}, p)) << "unreadable alpha counts";
    EXPECT_FALSE(popUpMenuAt(Value::Array{record(20, 200, 1.0)}, p)) << "narrower than 24 pt";
    EXPECT_FALSE(popUpMenuAt(Value::Array{record(200, 300, 0.05)}, p)) << "nearly transparent";
    EXPECT_FALSE(popUpMenuAt(std::nullopt, p));
}

TEST(PointerPanelsTest, FrontWindowPointerAndUtilities) {
    // Starts at x 1700, past the covered screen's right edge at 1600. The order of the lists below
    // decides the result, as only the first window of the process is considered.
    const WindowInfo onUncovered{1, 5, "App", {1700, 100, 400, 300}, 0};
    const WindowInfo onCovered{2, 5, "App", {100, 100, 400, 300}, 0};
    EXPECT_FALSE(frontWindowOfProcess(5, {onUncovered, onCovered}, covered, H)) << "later windows never count";
    EXPECT_EQ(frontWindowOfProcess(5, {onCovered, onUncovered}, covered, H)->id, 2u);
    EXPECT_FALSE(frontWindowOfProcess(6, {onCovered}, covered, H));

    const WindowPoint p = flippedMouseLocation({30, 40}, {});
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, -40) << "no screen: the y is negated";

    EXPECT_TRUE(isUtilityApp("Preview"));
    EXPECT_TRUE(isUtilityApp("Thunar"));
    // The name has to match exactly, including its case and without a suffix.
    EXPECT_FALSE(isUtilityApp("preview"));
    EXPECT_FALSE(isUtilityApp("Preview.app"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
