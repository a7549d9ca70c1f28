#include "app/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "common/Log.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto {
namespace {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t black = 0x000000;

// Going dark with a GPU effect on the real desktop: frames drawn with OpenGL (llvmpipe under Xvfb) on the
// effect panel, which shows their translucency only under a compositing manager. Without one the black comes
// at once. Either way the lit client keeps its hole.
class GpuEffectsX11Test : public test::X11DesktopFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LogFile::configure(desktop->platform().paths.logs());
        Defaults& defaults = desktop->platform().defaults;
        defaults.set("wakeEffect", Value("snap"));
        // Going dark with snap lasts 1.6 / 0.4 x 1.25 = 5 s.
        defaults.set("effectSeconds", Value(1.6));
        if (GetParam()) {
            char name[] = "xcompmgr";
            char* argv[] = {name, nullptr};
            ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
            ASSERT_TRUE(test::waitUntil([&] { return desktop->connection().compositorRunning(); }));
        }
    }
    void TearDown() override {
        if (compositor > 0) {
            kill(compositor, SIGTERM);
            waitpid(compositor, nullptr, 0);
        }
        LogFile::configure("");
        X11DesktopFixture::TearDown();
    }

    void shot(const std::string& name) {
        const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        test::run({"import", "-window", "root", shots + "/gpu-effect-" + name + (GetParam() ? "-composited" : "-plain") + ".png"});
    }

    // Black pixels of a 32-pixel grid over the screen, outside the client.
    std::pair<int, int> blackOutsideClient() {
        const Image image = test::screenshot(desktop->connection());
        int blackCount = 0, total = 0;
        for (int y = 16; y < image.height; y += 32)
            for (int x = 16; x < image.width; x += 32) {
                if (x >= 90 && x < 410 && y >= 110 && y < 330)
                    continue;
                ++total;
                if (test::rgbAt(image, x, y) == black)
                    ++blackCount;
            }
        return {blackCount, total};
    }

    long logLines(const std::string& prefix) {
        LogFile::writePending(std::chrono::milliseconds(500));
        std::ifstream in(LogFile::logPath());
        long n = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find("] " + prefix) != std::string::npos)
                ++n;
        return n;
    }

    const RootRect clientRoot{100, 120, 300, 200};
    pid_t compositor = -1;
};

TEST_P(GpuEffectsX11Test, GoingDarkKeepsTheLitHoleAndEndsBlack) {
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    // A pinned window stays lit through the black.
    controller->keep.pins->toggle(client.window());
    ASSERT_TRUE(controller->keep.pins->ids().count(client.window()));
    controller->performBlackOutNow();
    ASSERT_TRUE(controller->isBlackShown());

    if (GetParam()) {
        // Part of the screen is black while the rest still shows the desktop.
        EXPECT_TRUE(test::waitUntil([&] {
            const auto [blackCount, total] = blackOutsideClient();
            return blackCount > total / 10 && blackCount < total - total / 10;
        }, 4.0));
        EXPECT_EQ(pixel(250, 220), red);
        shot("during");
    }
    EXPECT_TRUE(test::waitUntil([&] {
        const auto [blackCount, total] = blackOutsideClient();
        return blackCount == total;
    }, 8.0));
    EXPECT_EQ(pixel(250, 220), red);
    shot("end");
    if (GetParam())
        EXPECT_TRUE(test::waitUntil([&] { return logLines("effect snap dark 1280x800 (drawn at ") == 1; }, 3.0));
    else
        EXPECT_EQ(logLines("effect snap dark 1280x800 (drawn at "), 0);
}

INSTANTIATE_TEST_SUITE_P(Compositing, GpuEffectsX11Test, ::testing::Bool());

} // namespace
} // namespace nokto
