#include "support/x11/ProgramX11Fixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace main_job_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// The program itself on the display, driven as a user's script would: automation URLs through a second
// copy, pointer motion through xdotool.
class MainJobX11Test : public test::ProgramX11Fixture {
protected:
    bool blackOutThroughURL() {
        return ProgramX11Fixture::blackOutThroughURL([&] { return allBlack(); });
    }
    bool desktopShows() { return pixel(250, 220) == red && pixel(750, 320) == green; }
    bool allBlack() { return pixel(250, 220) == black && pixel(750, 320) == black && pixel(20, 780) == black; }
};

TEST_F(MainJobX11Test, UrlsBlackOutAndDismissPointerMotionWakesAndSigtermEndsCleanly) {
    TestClient first(red, {100, 120, 300, 200}, "first");
    TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));

    startProgram();

    // Black within a second of the second copy handing over the URL.
    ASSERT_EQ(open("nokto://blackout"), 0);
    const auto handed = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::waitUntil([&] { return allBlack(); }, 1.0));
    EXPECT_LE(std::chrono::steady_clock::now() - handed, std::chrono::seconds(1));
    EXPECT_TRUE(logged("another copy runs ("));
    EXPECT_TRUE(logged("url automation: blackout"));
    EXPECT_TRUE(logged("black out (manual)"));

    // Pointer motion wakes once the short grace after the black-out is over.
    bool woke = false;
    for (int attempt = 0; attempt < 10 && !woke; ++attempt) {
        ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
        woke = test::waitUntil([&] { return desktopShows(); }, 0.5);
    }
    EXPECT_TRUE(woke);

    // A black-out ended through the URL.
    ASSERT_TRUE(blackOutThroughURL()) << logText();
    ASSERT_EQ(open("nokto://dismiss"), 0);
    EXPECT_TRUE(test::waitUntil([&] { return desktopShows(); }, 2.0));
    EXPECT_TRUE(logged("url automation: dismiss"));
    EXPECT_TRUE(logged("dismissed (url automation)"));

    // SIGTERM while black: status 0 and nothing of ours left on screen.
    ASSERT_TRUE(blackOutThroughURL()) << logText();
    kill(pid, SIGTERM);
    int status = -1;
    ASSERT_TRUE(test::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10));
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(desktopShows());
}

// A pinned window dragged to a new place while the black is up is lit where it now is; the screenshots of
// the black before and after the move are kept beside the build for a reader to look at.
TEST_F(MainJobX11Test, APinnedWindowMovedWhileBlackStaysLitAtItsNewPlace) {
    TestClient pinned(red, {100, 120, 300, 200}, "pinned");
    TestClient other(green, {600, 220, 300, 200}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));

    startProgram();
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(pinned.window())}), 0);
    bool pinnedNow = false;
    for (int attempt = 0; attempt < 10 && !pinnedNow; ++attempt) {
        ASSERT_EQ(open("nokto://pin"), 0);
        pinnedNow = test::waitUntil([&] { return logged("pinned "); }, 0.5);
    }
    ASSERT_TRUE(pinnedNow) << logText();

    ASSERT_TRUE(blackOutThroughURL() || pixel(250, 220) == red) << logText();
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(750, 320) == black; }, 2.0))
        << logText();
    test::keepScreenshot("pinned-before-move.png");

    ASSERT_EQ(test::run({"xdotool", "windowmove", "--sync", std::to_string(pinned.window()), "500", "450"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(650, 550) == red && pixel(250, 220) == black; }, 3.0))
        << logText();
    EXPECT_EQ(pixel(750, 320), black);
    test::keepScreenshot("pinned-after-move.png");
}

TEST_F(MainJobX11Test, ASecondPlainLaunchReopensTheFirst) {
    startProgram();
    ASSERT_EQ(test::ProgramRun::exitStatus(test::ProgramRun::spawn({}), 10), 0);
    EXPECT_TRUE(test::waitUntil([&] { return logged("opened again: showing Settings"); }));
    EXPECT_TRUE(logged("another copy runs ("));
}

} // namespace
} // anonymous namespace
} // namespace nokto
