/*
 * Pins one of two client windows, blacks the screen out through the controller and checks by
 * screen pixels that the pinned window alone of the two stays visible. Pinning comes before the
 * black-out, so the pin must already count when the black goes up.
 */
#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "overlay/Overlay.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace nokto {
namespace {
namespace pinned_window_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// The real desktop with the controller, the overlay, the lighting and the pins wired in-process, its
// settings and logs in a private folder.
class PinnedWindowX11Test : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Platform p = desktop->platform();
        // The instant effect spares the pixel checks a fade to wait for.
        p.defaults.set("wakeEffect", Value("instant"));
    }
};

TEST_F(PinnedWindowX11Test, APinnedWindowStaysLitThroughABlackOut) {
    TestClient pinned(red, {100, 120, 300, 200}, "pinned");
    TestClient other(green, {500, 120, 300, 200}, "other");
    // Both windows must be on screen first, or black at the second one later would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(650, 220) == green; }));

    controller->keep.pins->toggle(pinned.window());
    ASSERT_TRUE(controller->keep.pins->ids().count(pinned.window()));
    controller->performBlackOutNow();
    ASSERT_TRUE(controller->isBlackShown());
    EXPECT_TRUE(test::waitUntil([&] { return pixel(650, 220) == black && pixel(50, 50) == black; }));
    // Read once, without waiting: the checks above have already seen black around it, so red here
    // means the window was left uncovered.
    EXPECT_EQ(pixel(250, 220), red);
}

} // namespace
} // anonymous namespace
} // namespace nokto
