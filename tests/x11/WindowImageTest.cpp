/*
 * Shows a red client on a live X display and reads its picture through EwmhWindowList until it is
 * pure red. It then starts xcompmgr, lays a blue client over part of the red one and expects the
 * same picture again. The cover is created only once the compositor is seen running.
 */
#include "backends/linux/EwmhWindowList.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto {
namespace {
namespace window_image_test {

using test::TestClient;

// A window's picture is its own content; under a compositor also where another window covers it.
TEST(WindowImageTest, PictureOfAWindowIsItsOwnContent) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    test::ensureApplication();
    XConnection x;
    ASSERT_TRUE(x.isConnected());
    EwmhWindowList list(x);
    TestClient covered(0xFF0000, {100, 100, 200, 100}, "covered");
    auto pictureIsRed = [&](const std::optional<WindowImage>& image) {
        if (!image || image->width != 200 || image->height != 100)
            return false;
        // Four bytes a pixel: red, green, blue, alpha. One pixel of another colour fails the whole
        // picture.
        for (std::size_t i = 0; i < image->rgba.size(); i += 4)
            if (image->rgba[i] != 255 || image->rgba[i + 1] != 0 || image->rgba[i + 2] != 0 || image->rgba[i + 3] != 255)
                return false;
        return true;
    };
    const WindowRect whole{100, 100, 200, 100};
    ASSERT_TRUE(test::waitUntil([&] { return pictureIsRed(list.windowImage(covered.window(), whole)); }));

    pid_t compositor = -1;
    char name[] = "xcompmgr";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(test::waitUntil([&] { return x.compositorRunning(); }));
    TestClient cover(0x0000FF, {150, 120, 200, 100}, "cover");
    // The cover hides x 150 to 300 and y 120 to 200 of the red client, so a plain read of the
    // screen would find blue there.
    ASSERT_TRUE(test::waitUntil([&] { return list.windowRecord(cover.window()).at(0)[WindowKeys::isOnscreen].asBool() == true; }));
    EXPECT_TRUE(test::waitUntil([&] { return pictureIsRed(list.windowImage(covered.window(), whole)); }));
    kill(compositor, SIGTERM);
    // Reaps the child, which would otherwise stay a zombie until the test program ends.
    waitpid(compositor, nullptr, 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
