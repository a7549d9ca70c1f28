/*
 * Checks that the black bars of a letterboxed client are measured correctly on a real X11 desktop,
 * once bare and once with xcompmgr running. One test scans a client until its insets settle, lays
 * a second window over the top bar and expects the same insets from a fresh scan. The other puts a
 * window list that kills its client between a scanner and the desktop, so the capture is asked for
 * a window that has gone. Both pass the client's own geometry as the video rectangle.
 */
#include "support/x11/X11DesktopFixture.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto {
namespace {
namespace video_bar_trimmer_x11_test {

using test::TestClient;

// A window list whose window closes while a capture of it is being taken.
class ClosingWindowList final : public WindowList {
public:
    ClosingWindowList(WindowList& inner, TestClient& client) : m_inner(inner), m_client(client) {}
    Value onScreenWindows() override { return m_inner.onScreenWindows(); }
    Value windowRecord(std::uint32_t n) override { return m_inner.windowRecord(n); }
    // The kill alone is not enough, because the window stays listed until the X server notices the
    // client has gone. Waiting for an empty record makes sure the real capture below runs against
    // a closed window.
    std::optional<WindowImage> windowImage(std::uint32_t n, const WindowRect& area) override {
        m_client.kill();
        test::waitUntil([&] { return m_inner.windowRecord(n) == Value(Value::Array{}); });
        return m_inner.windowImage(n, area);
    }

private:
    WindowList& m_inner;
    TestClient& m_client;
};

// The program's trimmer on the real desktop, without and with a compositing manager: it reads the client
// window's own pixels, so a window over the bars does not hide them.
class VideoBarTrimmerX11Test : public test::X11DesktopFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the controller is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        trimmer = controller->videoDetection().barTrimmer();
        ASSERT_NE(trimmer, nullptr);
        if (GetParam())
            startCompositor();
    }
    void TearDown() override {
        // Without a compositor the pid stays -1, and kill with -1 would signal every process the
        // user may signal. After the SIGTERM, waitpid reaps the child so that it has ended before
        // the base fixture is torn down.
        if (compositor > 0) {
            kill(compositor, SIGTERM);
            waitpid(compositor, nullptr, 0);
        }
        X11DesktopFixture::TearDown();
    }

    void startCompositor() {
        char name[] = "xcompmgr";
        char* argv[] = {name, nullptr};
        ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
        // A successful spawn only means the process exists. The tests must not start until the
        // desktop connection reports a compositor.
        ASSERT_TRUE(test::waitUntil([&] { return desktop->connection().compositorRunning(); }));
    }

    bool isOnScreen(std::uint32_t window) {
        return desktop->platform().windowList.windowRecord(window).at(0)[WindowKeys::isOnscreen].asBool() == true;
    }

    // Two scans, the second settling the trim; the insets in force afterwards.
    std::optional<BarInsets> settledBars(std::uint32_t window) {
        // Forgetting first drops the insets of an earlier call, so the scan made under the cover
        // cannot pass on a remembered result. An entry that is not locked after both scans counts
        // as no answer.
        trimmer->forget(window);
        trimmer->trimmedFrame(window, video, video);
        trimmer->trimmedFrame(window, video, video);
        const auto entry = trimmer->entry(window);
        if (!entry || !entry->locked)
            return std::nullopt;
        return entry->insets;
    }

    static void expectBars(const std::optional<BarInsets>& bars, const char* when) {
        ASSERT_TRUE(bars) << when;
        // The expected bars take 90 pixels each at top and bottom of the 720-pixel window, which
        // leaves 540 for the picture. The sides must be exactly 0.
        EXPECT_NEAR(bars->top, 90, 4) << when;
        EXPECT_NEAR(bars->bottom, 90, 4) << when;
        EXPECT_EQ(bars->left, 0) << when;
        EXPECT_EQ(bars->right, 0) << when;
    }

    const WindowRect video{100, 100, 1280, 720};
    VideoBarTrimmer* trimmer = nullptr;
    pid_t compositor = -1;
};

TEST_P(VideoBarTrimmerX11Test, FindsTheBarsOfAClientEvenWhenCovered) {
    TestClient player(0x282828, {100, 100, 1280, 720}, "letterboxed film", "letterbox");
    ASSERT_TRUE(test::waitUntil([&] { return isOnScreen(player.window()); }));
    std::optional<BarInsets> bars;
    // Each poll scans from scratch. Requiring a top inset above 0 keeps the wait going if a scan
    // settles on a window with no bars found yet.
    ASSERT_TRUE(test::waitUntil([&] { return (bars = settledBars(player.window())) && bars->top > 0; }));
    expectBars(bars, "uncovered");

    // The cover spans 300 to 800 across and 60 to 260 down, so it hides part of the top bar (100
    // to 190) and the first 70 rows of the picture. The point 500,150 checked below lies inside
    // that bar.
    TestClient cover(0xFF0000, {300, 60, 500, 200}, "over the bar");
    ASSERT_TRUE(test::waitUntil([&] { return isOnScreen(cover.window()); }));
    // A compositing manager paints the new window a little after it is mapped.
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(desktop->connection()), 500, 150) == 0xFF0000u; }))
        << "the cover is in front";
    expectBars(settledBars(player.window()), "covered by another window");
}

TEST_P(VideoBarTrimmerX11Test, AWindowClosingMidScanIsAFailedCapture) {
    TestClient player(0x282828, {100, 100, 1280, 720}, "closing film", "letterbox");
    ASSERT_TRUE(test::waitUntil([&] { return isOnScreen(player.window()); }));
    const Platform p = desktop->platform();
    ClosingWindowList closing(p.windowList, player);
    // A separate scanner is built on the closing list; the controller's own trimmer is not
    // involved in this test.
    VideoBarTrimmer scanner({p.clock, p.runLoop, closing});
    EXPECT_FALSE(scanner.trimmedFrame(player.window(), video, video));
    EXPECT_TRUE(scanner.readForLayout(player.window(), {video, video}, p.clock.uptime()).held)
        << "the window is held off after a failed capture";
    EXPECT_FALSE(scanner.entry(player.window()));
}

INSTANTIATE_TEST_SUITE_P(Compositing, VideoBarTrimmerX11Test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithXcompmgr" : "Bare"; });

} // namespace
} // anonymous namespace
} // namespace nokto
