#include "app/Controller.h"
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

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t black = 0x000000;

// The real desktop with the program launched in-process, its settings and logs in a private folder.
class BlackoutX11Test : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Platform p = desktop->platform();
        p.defaults.set("wakeEffect", Value("instant"));
    }

    // Blacks out and waits until the black is on screen and input would count again.
    void blackOut() {
        controller->performBlackOutNow();
        ASSERT_TRUE(controller->isBlackShown());
        ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == black && pixel(640, 600) == black; }));
        const Clock& clock = desktop->platform().clock;
        ASSERT_TRUE(test::waitUntil([&] { return clock.now() > controller->blackout.graceUntil + 0.1; }));
    }

    const RootRect clientRoot{100, 120, 300, 200};
};

TEST_F(BlackoutX11Test, PointerMotionWakesAndTheDesktopShowsAgain) {
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    blackOut();

    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isBlackShown(); }));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    EXPECT_TRUE(desktop->platform().panels.visiblePanels().empty());
}

TEST_F(BlackoutX11Test, ThreeEscapesEndAFocusModeBlackOut) {
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    desktop->platform().defaults.set("spotlight", Value(true));
    ASSERT_TRUE(controller->blackout.keyMonitor && controller->blackout.localKeyMonitor);
    blackOut();

    // Ordinary input does not lift the black of a focus mode.
    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25", "key", "a"}), 0);
    EXPECT_FALSE(test::waitUntil([&] { return !controller->isBlackShown(); }, 1.0));

    ASSERT_EQ(test::run({"xdotool", "key", "Escape", "Escape", "Escape"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isBlackShown(); }));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
}

} // namespace
} // namespace nokto
