#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace nokto {
namespace {
namespace window_frames_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// Windows lit in the focus modes are lit as the user sees them, under openbox with a compositor: the
// client with its title bar, without the shadow of a client that draws its own decorations.
class WindowFramesX11Test : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        desktop->platform().defaults.set("wakeEffect", Value("instant"));
        char name[] = "xcompmgr";
        char* argv[] = {name, nullptr};
        ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
        ASSERT_TRUE(test::waitUntil([&] { return desktop->connection().compositorRunning(); }));
    }
    void TearDown() override {
        if (compositor > 0) {
            kill(compositor, SIGTERM);
            waitpid(compositor, nullptr, 0);
        }
        X11DesktopFixture::TearDown();
    }

    // Activates a client and waits until the program has seen it in front: Work Focus started before that
    // would start on the window that was active before, and keep it lit too.
    void activate(const TestClient& client) {
        ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(client.window())}), 0);
        ASSERT_TRUE(test::waitUntil([&] {
            const auto front = desktop->platform().workspace.frontmostApp();
            return front && front->pid == client.pid();
        }));
    }

    // A point in the middle of a client's title bar, from its frame's extents.
    RootPoint titleBarOf(const TestClient& client, const RootRect& rect) {
        XConnection& x = desktop->connection();
        std::optional<std::vector<std::uint32_t>> extents;
        test::waitUntil([&] {
            extents = x.cardinals(client.window(), x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
            return extents && extents->size() == 4 && (*extents)[2] > 0;
        });
        EXPECT_TRUE(extents && extents->size() == 4 && (*extents)[2] > 0) << "openbox gives a title bar";
        const double top = extents && extents->size() == 4 ? (*extents)[2] : 0;
        return {rect.x + rect.width / 2, rect.y - top / 2};
    }
    std::uint32_t pixelAt(RootPoint p) { return pixel(int(p.x), int(p.y)); }
    void clickAt(int x, int y) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(x - 5), std::to_string(y), "mousemove",
                             "--sync", std::to_string(x), std::to_string(y), "click", "1"}),
                  0);
    }

    const RootRect litRect{100, 150, 400, 300};
    const RootRect darkRect{650, 150, 400, 300};
    pid_t compositor = -1;
};

TEST_F(WindowFramesX11Test, WorkFocusLightsTheActiveWindowWithItsTitleBar) {
    TestClient lit(red, litRect, "lit");
    TestClient dark(green, darkRect, "dark");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 300) == red && pixel(850, 300) == green; }));
    activate(lit);
    const RootPoint litTitle = titleBarOf(lit, litRect);
    const RootPoint darkTitle = titleBarOf(dark, darkRect);
    ASSERT_NE(pixelAt(litTitle), black);

    controller->toggleWorkFocus();
    ASSERT_TRUE(test::waitUntil([&] { return pixel(850, 300) == black && pixel(300, 300) == red; }, 8));
    EXPECT_TRUE(test::waitUntil([&] { return pixelAt(litTitle) != black; })) << "the active window's title bar is lit";
    EXPECT_EQ(pixelAt(darkTitle), black);
    test::keepScreenshot("frames-work-focus-title-bar-lit.png");
}

TEST_F(WindowFramesX11Test, FollowLightsTheClickedWindowWithItsTitleBar) {
    TestClient lit(red, litRect, "lit");
    TestClient dark(green, darkRect, "dark");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 300) == red && pixel(850, 300) == green; }));
    const RootPoint litTitle = titleBarOf(lit, litRect);
    const RootPoint darkTitle = titleBarOf(dark, darkRect);

    controller->changeMode(VelmMode::follow);
    controller->performBlackOutNow();
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 300) == black && pixel(850, 300) == black; }, 8));
    ASSERT_EQ(pixelAt(litTitle), black);

    clickAt(300, 300);
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 300) == red; }, 5));
    EXPECT_TRUE(test::waitUntil([&] { return pixelAt(litTitle) != black; })) << "the clicked window's title bar is lit";
    EXPECT_EQ(pixelAt(darkTitle), black);
    test::keepScreenshot("frames-follow-title-bar-lit.png");
}

TEST_F(WindowFramesX11Test, AClientDrawnShadowIsNotLit) {
    TestClient lit(red, litRect, "shadowed");
    TestClient dark(green, darkRect, "dark");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 300) == red && pixel(850, 300) == green; }));
    // As a toolkit drawing its own decorations does: a band of 30 pixels around the window is its shadow.
    ASSERT_EQ(test::run({"xprop", "-id", std::to_string(lit.window()), "-f", "_GTK_FRAME_EXTENTS", "32c", "-set",
                         "_GTK_FRAME_EXTENTS", "30,30,30,30"}),
              0);
    activate(lit);

    controller->toggleWorkFocus();
    ASSERT_TRUE(test::waitUntil([&] { return pixel(850, 300) == black && pixel(300, 300) == red; }, 8));
    // The client spans 100 to 500 across and 150 to 450 down; the left, right and bottom bands are shadow.
    const bool shadowDark = test::waitUntil(
        [&] { return pixel(115, 300) == black && pixel(485, 300) == black && pixel(300, 440) == black; });
    test::keepScreenshot("frames-client-shadow-dark.png");
    EXPECT_TRUE(shadowDark) << "the shadow band goes dark";
    EXPECT_EQ(pixel(140, 300), red) << "inside the shadow the window is lit";
}

// A window in front of the lit one covers it whole, with the edge it draws itself around its decorations: a
// toolkit's client-side edge there is no part of the lit window and no strip of it shows in the hole.
TEST_F(WindowFramesX11Test, AWindowInFrontCoversTheLitWindowWithItsClientDrawnEdge) {
    constexpr std::uint32_t white = 0xFFFFFF;
    TestClient lit(red, {100, 150, 600, 400}, "lit");
    // Always in front, so the lit window's activation leaves it there; its 20-pixel band all round is the
    // edge and shadow a client drawing its own decorations declares, painted light as such an edge is.
    TestClient front(white, {400, 300, 400, 400}, "front", "above");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(200, 250) == red && pixel(600, 500) == white; }));
    ASSERT_EQ(test::run({"xprop", "-id", std::to_string(front.window()), "-f", "_GTK_FRAME_EXTENTS", "32c", "-set",
                         "_GTK_FRAME_EXTENTS", "20,20,20,20"}),
              0);
    activate(lit);
    ASSERT_EQ(pixel(600, 500), white) << "the front window stays in front";

    controller->toggleWorkFocus();
    ASSERT_TRUE(test::waitUntil([&] { return pixel(200, 250) == red && pixel(850, 600) == black; }, 8));
    // The front client spans 400 to 800 across and 300 to 700 down; its band is the outer 20 pixels.
    const bool covered = test::waitUntil([&] {
        return pixel(410, 450) == black && pixel(550, 310) == black && pixel(600, 500) == black;
    });
    test::keepScreenshot("frames-front-client-edge-covered.png");
    EXPECT_TRUE(covered) << "the front window's edge and inside are black over the lit window";
    EXPECT_EQ(pixel(390, 450), red) << "the lit window beside it stays lit";
}

} // namespace
} // anonymous namespace
} // namespace nokto
