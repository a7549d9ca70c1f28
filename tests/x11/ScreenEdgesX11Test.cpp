/*
 * Drives a desktop on a real X display and checks which windows may show over the black and which
 * input may lift it. The tests bring the black up through blackOut, then send pointer or key
 * events with xdotool and judge the outcome by exact pixel colours, the controller's state and
 * lines in the log. Input and drawing happen in other processes, so results are polled with
 * waitUntil instead of being read once. Where something must not happen, the test polls for it
 * over a fixed time and expects the wait to fail.
 */
#include "hub/Controller.h"
#include "support/LogLines.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace nokto {
namespace {
namespace screen_edges_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00C000;
constexpr std::uint32_t black = 0x000000;

// The real desktop with a dock along the bottom that reserves its height, and a client window.
class ScreenEdgesX11Test : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // checked here before the desktop is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        LogFile::configure(folder.path() + "/logs");
        desktop->platform().defaults.set("wakeEffect", Value("instant"));
        // The variable is tested first because a std::string must not be built from a null
        // pointer; without it the pictures go below the working directory.
        shots = std::string(std::getenv("NOKTO_BINARY_DIR") ? std::getenv("NOKTO_BINARY_DIR") : ".") + "/screenshots";
        std::filesystem::create_directories(shots);
    }

    void TearDown() override {
        // The desktop closes before the log is reconfigured, so what it logs on the way out still
        // falls under the setting made in SetUp.
        X11DesktopFixture::TearDown();
        LogFile::configure("");
    }

    // Returns void because the ASSERT macros need it. The two pixels are the centres of the client
    // and the dock in the first test, so black at both means the windows there are covered too.
    void blackOut() {
        controller->performBlackOutNow();
        ASSERT_TRUE(controller->isBlackShown());
        ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == black && pixel(640, 780) == black; }));
        const Clock& clock = desktop->platform().clock;
        // Waits until 0.1 s past the end of the grace, so that the input a test sends next does
        // not fall within it.
        ASSERT_TRUE(test::waitUntil([&] { return clock.uptime() > controller->blackout.graceUntil + 0.1; }));
    }
    // With --sync xdotool returns once the pointer has moved, so the checks that follow start from
    // the new position.
    void moveTo(int x, int y) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}), 0);
    }
    void shot(const std::string& name) { test::run({"import", "-window", "root", shots + "/" + name}); }

    std::string shots;
};

TEST_F(ScreenEdgesX11Test, TheDockShowsOverTheBlackWhileThePointerIsAtIt) {
    std::set<pid_t> launched;
    Workspace& workspace = desktop->platform().workspace;
    // Unsubscribes even when an ASSERT leaves the test early. The callback writes to launched,
    // which is declared before this object and therefore outlives the subscription.
    struct Told {
        Workspace& workspace;
        SubscriptionId id;
        ~Told() { workspace.unsubscribe(id); }
    } told{workspace, workspace.onEvent([&](WorkspaceEvent event, const std::optional<RunningApp>& app) {
               if (event == WorkspaceEvent::appLaunched && app)
                   launched.insert(app->pid);
           })};
    // The rectangles are x, y, width and height: the client spans x 100 to 400 and y 120 to 320,
    // with its centre at 250,220; the dock spans x 300 to 980 and y 760 to 800, with its centre at
    // 640,780.
    TestClient client(red, {100, 120, 300, 200}, "desk");
    TestClient dock(green, {300, 760, 680, 40}, "dock", "dock-bottom");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(640, 780) == green; }));
    // Both are told as launched before the black: one told only under the black would be lit as an app just opened.
    ASSERT_TRUE(test::waitUntil([&] { return launched.count(client.pid()) && launched.count(dock.pid()); }));
    desktop->platform().defaults.set("spotlight", Value(true));
    blackOut();

    // y 790 lies inside the dock's strip, 760 to 800. The pixel at 640,400 is well above it and
    // shows that the rest stays black.
    moveTo(640, 790);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(640, 780) == green; }));
    EXPECT_EQ(pixel(640, 400), black);
    shot("edges-dock-revealed.png");

    // A client raised meanwhile stays under the black.
    ASSERT_EQ(test::run({"xdotool", "windowraise", std::to_string(client.window())}), 0);
    // Passes only if red did not appear during the whole 0.6 s.
    EXPECT_FALSE(test::waitUntil([&] { return pixel(250, 220) == red; }, 0.6));
    shot("edges-client-raised.png");

    moveTo(640, 300);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(640, 780) == black; }));
    EXPECT_EQ(pixel(250, 220), black);
    shot("edges-dock-covered-again.png");
    EXPECT_TRUE(controller->isBlackShown());
}

TEST_F(ScreenEdgesX11Test, SuperSpaceOpensTheLauncherWindowInAFocusMode) {
    desktop->platform().defaults.set("spotlight", Value(true));
    blackOut();
    ASSERT_EQ(test::run({"xdotool", "key", "super+space"}), 0);
    // Matches the start of the line only, so what the log says after the semicolon is left open.
    EXPECT_TRUE(test::waitUntil([&] { return test::logLinesStartingWith("edge: Command-Space seen; ") > 0; }));
    EXPECT_TRUE(controller->isBlackShown());
}

TEST_F(ScreenEdgesX11Test, PrintKeepsAClickFromLiftingAnAwayBlack) {
    blackOut();
    ASSERT_EQ(test::run({"xdotool", "key", "Print"}), 0);
    // Waiting for this line makes sure the key has been handled before the click is sent;
    // otherwise the click could overtake it.
    EXPECT_TRUE(test::waitUntil([&] { return test::logLinesStartingWith("screenshot keys: the black stays") > 0; }));
    ASSERT_EQ(test::run({"xdotool", "click", "1"}), 0);
    EXPECT_FALSE(test::waitUntil([&] { return !controller->isBlackShown(); }, 1.0));
    // The window manager runs its screenshot command on the key too; here there is none, and it says so in a
    // window that would stay open over the tests that follow.
    test::waitUntil([] { return test::run({"wmctrl", "-c", "Openbox"}) == 0; }, 2.0);
}

TEST_F(ScreenEdgesX11Test, AScreenshotProgramOpenedWhileBlackShowsItsPanelAndHoldsTheBlack) {
    blackOut();
    // Covers x 500 to 800 and y 300 to 420, so 650,360 is its centre and 250,220 lies outside it
    // and must stay black.
    TestClient panel(green, {500, 300, 300, 120}, "capture", "utility", "flameshot");
    EXPECT_TRUE(test::waitUntil([&] { return test::logLinesStartingWith("screenshot tool open: the black stays") > 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(650, 360) == green; }));
    EXPECT_EQ(pixel(250, 220), black);
    shot("edges-screenshot-panel.png");
    // One xdotool call chains both steps, so the click comes after the synced move and lands on
    // the panel.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "650", "360", "click", "1"}), 0);
    EXPECT_FALSE(test::waitUntil([&] { return !controller->isBlackShown(); }, 1.0));

    panel.kill();
    EXPECT_TRUE(test::waitUntil([&] { return test::logLinesStartingWith("screenshot tool closed: a touch lifts the black again") > 0; }));
}

} // namespace
} // anonymous namespace
} // namespace nokto
