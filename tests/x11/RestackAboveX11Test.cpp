// Restacking a window through the window manager: raised above the windows over it, the focus left alone;
// sent behind the window it covered.
#include "support/CommandOutput.h"
#include "support/x11/X11BackendFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace nokto {
namespace {
namespace restack_above_x11_test {

// The window that has the keyboard focus, as xdotool tells it.
std::string focusedWindow() { return test::outputOf("xdotool getwindowfocus"); }

class RestackAboveX11Test : public test::X11BackendFixture {
protected:
    RestackAboveX11Test() : X11BackendFixture(Upto::windowList) {}
    std::uint32_t pixel(int px, int py) { return test::rgbAt(test::screenshot(*x), px, py); }
};

TEST_F(RestackAboveX11Test, TheWindowComesAboveAndAGoneWindowGivesTheServersError) {
    test::TestClient below(0x3366AA, {100, 120, 300, 200}, "below");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 250) == 0x3366AA; }));
    test::TestClient over(0xFF0000, {250, 200, 300, 200}, "over");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 250) == 0xFF0000; }));
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(over.window())}), 0);
    const std::string focused = focusedWindow();

    EXPECT_EQ(list->restackAbove(below.window()), 0);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, 250) == 0x3366AA; }));
    EXPECT_EQ(focusedWindow(), focused) << "the focus stays";

    EXPECT_EQ(list->restackAbove(0x7fffff), 3) << "BadWindow";
}

TEST_F(RestackAboveX11Test, AWindowSentBehindShowsTheOneItCovered) {
    test::TestClient below(0x3366AA, {100, 120, 300, 200}, "below");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 250) == 0x3366AA; }));
    test::TestClient over(0xFF0000, {250, 200, 300, 200}, "over");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 250) == 0xFF0000; }));

    EXPECT_EQ(list->restackBelow(over.window()), 0);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, 250) == 0x3366AA; }));
    EXPECT_EQ(list->restackBelow(0x7fffff), 3) << "BadWindow";
}

} // namespace
} // anonymous namespace
} // namespace nokto
