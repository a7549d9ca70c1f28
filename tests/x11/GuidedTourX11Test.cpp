#include "support/x11/ProgramRun.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace guided_tour_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t bubbleFill = 0x0E1522; // the tour bubble's own fill
constexpr int screenWidth = 1280, screenHeight = 800;

struct Box {
    int left = screenWidth, top = screenHeight, right = -1, bottom = -1;
    bool found() const { return right >= left; }
    int centreX() const { return (left + right) / 2; }
    void add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// A first launch with "onboarded" absent: the program opens its settings window on the home page with the
// guided tour on its first step, and on the blackout step the orb runs the demo, which lifts the black by
// itself after 8 seconds. The program is started and ended by each test; its settings live in the test's
// own folder.
class GuidedTourX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json") << R"({"wakeEffect": "instant"})";
        connection.emplace();
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        X11FolderFixture::TearDown();
    }
    bool logged(const std::string& prefix) const {
        std::ifstream in(folder.path() + "/local.umbrafold/Umbrafold.log");
        for (std::string line; std::getline(in, line);)
            if (line.find("] " + prefix) != std::string::npos)
                return true;
        return false;
    }
    // The tour bubble on screen: the box of its own fill colour, sampled on a grid.
    Box bubble(const Image& shot) {
        Box box;
        for (int y = 0; y < screenHeight; y += 2)
            for (int x = 0; x < screenWidth; x += 2)
                if (test::rgbAt(shot, x, y) == bubbleFill)
                    box.add(x, y);
        return box;
    }
    static bool bright(std::uint32_t c) {
        return ((c >> 16) & 0xFF) >= 238 && ((c >> 8) & 0xFF) >= 238 && (c & 0xFF) >= 238;
    }
    // The first primary button within rows [top, bottom) of the box's columns: the leftmost run of at least 15
    // bright pixels on a row (its paper capsule; letters are narrower), as the run's box.
    Box pill(const Image& shot, const Box& within, int top, int bottom) {
        Box best;
        for (int y = std::max(0, top); y < std::min(screenHeight, bottom); ++y) {
            int run = 0;
            for (int x = within.left; x <= within.right + 1; ++x) {
                if (x <= within.right && bright(test::rgbAt(shot, x, y))) {
                    ++run;
                    continue;
                }
                if (run >= 15 && (!best.found() || x - run < best.left)) {
                    best = Box{};
                    best.add(x - run, y);
                    best.add(x - 1, y);
                }
                run = 0;
            }
        }
        return best;
    }
    // Whether `top` has stood still for 0.6 s (the page's scroll eases over 0.25 s, after layout).
    bool standsStill(int top) {
        const auto now = std::chrono::steady_clock::now();
        if (top != stillTop) {
            stillTop = top;
            stillSince = now;
            return false;
        }
        return now - stillSince >= std::chrono::milliseconds(600);
    }
    void click(int x, int y) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}), 0);
    }

    std::optional<XConnection> connection;
    pid_t pid = -1;
    int stillTop = -2;
    std::chrono::steady_clock::time_point stillSince;
};

TEST_F(GuidedTourX11Test, AFirstLaunchOpensHomeWithTheTourAndTheOrbRunsTheDemo) {
    TestClient client(red, {20, 40, 160, 700}, "client");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 100, 300) == red; }));
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "1270", "790"}), 0);

    pid = test::ProgramRun::spawn({});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    // The bubble appears and the page scrolls it into view, down to its Next button (the primary one, in its
    // lowest rows); wait until it stands still.
    Box first, next;
    ASSERT_TRUE(test::waitUntil([&] {
        const Image shot = test::screenshot(*connection);
        first = bubble(shot);
        next = first.found() ? pill(shot, first, first.bottom - 40, first.bottom) : Box{};
        return standsStill(first.found() ? first.top : -1) && next.found();
    }, 8)) << "the settings window shows the tour's bubble without being asked";
    test::keepScreenshot("tour-first-launch.png");
    EXPECT_TRUE(first.right - first.left > 300) << "the bubble spans the page column";
    click(next.centreX(), (next.top + next.bottom) / 2);

    // The blackout step: the page scrolls to the hero, spotlit above the bubble with "Black out now" on its
    // line under the orb.
    Box second, row;
    const bool moved = test::waitUntil([&] {
        const Image shot = test::screenshot(*connection);
        second = bubble(shot);
        row = second.found() ? pill(shot, second, second.top - 140, second.top - 8) : Box{};
        // The pill, not a switch's knob: wide.
        return standsStill(second.found() ? second.top : -1) && second.top != first.top && row.found() &&
               row.right - row.left > 40;
    }, 8);
    test::keepScreenshot("tour-blackout-step.png");
    ASSERT_TRUE(moved) << "Next moves to the blackout step";
    // The orb stands 14 points above its text line; its view is 1.32 × 160 + 80 points square.
    const int orbCentreY = row.top - 4 - 14 - int((1.32 * 160 + 80) / 2);
    click(second.centreX(), orbCentreY);

    EXPECT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 100, 300) == black; }, 3))
        << "the demo blacks the screen out";
    test::keepScreenshot("tour-demo-black.png");
    // It comes back by itself after 8 seconds, with the settings window still on the tour.
    EXPECT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 100, 300) == red; }, 12));
    test::keepScreenshot("tour-demo-returned.png");
    EXPECT_TRUE(logged("dismissed (tutorial demo return)"));
    EXPECT_TRUE(bubble(test::screenshot(*connection)).found());
}

} // namespace
} // anonymous namespace
} // namespace nokto
