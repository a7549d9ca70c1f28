#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "overlay/Overlay.h"
#include "common/Log.h"
#include "support/LogLines.h"
#include "support/ReadFile.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace nokto {
namespace {
namespace blackout_x11_test {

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
        // Right after a wake the program may still be finishing it: it is asked again until it blacks out.
        ASSERT_TRUE(test::waitUntil([&] {
            if (!controller->isBlackShown())
                controller->performBlackOutNow();
            return controller->isBlackShown();
        }));
        ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == black && pixel(640, 600) == black; }));
        const Clock& clock = desktop->platform().clock;
        ASSERT_TRUE(test::waitUntil([&] { return clock.uptime() > controller->blackout.graceUntil + 0.1; }));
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

// Over a black that lights nothing, once it has rested, the desktop's notices of windows are paced: a window
// that comes stays under the black, and the first move still lifts it and ends the pacing.
TEST_F(BlackoutX11Test, ARestedBlackThatLightsNothingPacesWindowNoticesAndStillWakesAtTheFirstMove) {
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    blackOut();
    // It rests once no input came for a while.
    ASSERT_TRUE(test::waitUntil([&] { return desktop->connection().noticesPaced(); }, 40));
    {
        TestClient other(red, {700, 300, 200, 150}, "comes");
        EXPECT_TRUE(test::waitUntil([&] {
            const Value record = desktop->platform().windowList.windowRecord(other.window());
            return record.asArray() && record.asArray()->size() == 1;
        }));
        EXPECT_EQ(pixel(800, 370), black);
        EXPECT_TRUE(test::waitUntil([&] { return desktop->connection().noticesPaced(); }));
    }

    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isBlackShown(); }));
    EXPECT_FALSE(desktop->connection().noticesPaced());
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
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

TEST_F(BlackoutX11Test, ScreenSaverResetsAndSessionSignalsLeaveTheBlackButAWarpLiftsIt) {
    LogFile::configure(desktop->platform().paths.logs());
    struct LogOff {
        ~LogOff() { LogFile::configure(""); }
    } logOff;
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    blackOut();

    // A player keeping the screen on resets the screen saver again and again, each time after the server's
    // idle counter rested long enough to raise its alarm: none of it is the user's input.
    xcb_connection_t* player = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(player));
    for (int reset = 0; reset < 10; ++reset) {
        xcb_force_screen_saver(player, XCB_SCREEN_SAVER_RESET);
        xcb_flush(player);
        EXPECT_FALSE(test::waitUntil([&] { return !controller->isBlackShown(); }, 0.4)) << "reset " << reset;
    }
    xcb_disconnect(player);
    ASSERT_TRUE(controller->isBlackShown());
    test::keepScreenshot("black-after-screen-saver-resets.png");

    // A warp to a place is the user's.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "700", "500"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isBlackShown(); }));
    EXPECT_TRUE(test::waitUntil([] { return test::logLinesStartingWith("dismissed (input: event type 5") == 1; }))
        << test::readFile(LogFile::logPath());

    // Locks, unlocks, sleeps and wakes of the session, in a burst: they lay the black out again, they do
    // not lift it (the screen saver's suspension ends with each lock, which restarts the idle counter).
    blackOut();
    ASSERT_EQ(test::run({"/usr/bin/python3", "-c",
                         "import dbus\n"
                         "bus = dbus.SystemBus()\n"
                         "m = dbus.Interface(bus.get_object('org.freedesktop.login1', '/org/freedesktop/login1'),"
                         " 'org.freedesktop.login1.Manager')\n"
                         "for _ in range(100):\n"
                         "    m.LockSession('test'); m.UnlockSession('test')\n"
                         "    m.EmitPrepareForSleep(True); m.EmitPrepareForSleep(False)\n"}),
              0);
    EXPECT_FALSE(test::waitUntil([&] { return !controller->isBlackShown(); }, 3.0));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == black; }));
    test::keepScreenshot("black-after-session-signals.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
