#include "backends/linux/XReply.h"
#include "blackout/DismissOptions.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>

extern char** environ;

namespace nokto {
namespace {
namespace dead_window_manager_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t blue = 0x0000FF;
constexpr std::uint32_t black = 0x000000;

// The program in-process on the real desktop while its window manager dies. A dead manager leaves the
// root's _NET_SUPPORTING_WM_CHECK naming its gone check window and a stale client list; windows mapped
// after that have no manager, and the black must still cover them.
class DeadWindowManagerX11Test : public test::X11DesktopFixture {
protected:
    void TearDown() override {
        X11DesktopFixture::TearDown();
        startWindowManager(); // the tests after this one run under openbox again
    }

    std::optional<xcb_window_t> namedCheckWindow(XConnection& x) {
        const auto named = x.cardinals(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
        if (!named || named->empty())
            return std::nullopt;
        return named->front();
    }
    bool exists(XConnection& x, xcb_window_t window) {
        return own(xcb_get_window_attributes_reply(x.raw(), xcb_get_window_attributes(x.raw(), window), nullptr)) !=
               nullptr;
    }
    bool viewable(XConnection& x, xcb_window_t window) {
        auto attributes = own(xcb_get_window_attributes_reply(x.raw(), xcb_get_window_attributes(x.raw(), window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Ends the window manager's connection, as its crash would; its root properties stay behind.
    void killWindowManager() {
        XConnection& x = desktop->connection();
        const auto check = namedCheckWindow(x);
        ASSERT_TRUE(check.has_value()) << "no window manager runs";
        xcb_kill_client(x.raw(), *check);
        x.flush();
        ASSERT_TRUE(test::waitUntil([&] { return !exists(x, *check); }));
        ASSERT_EQ(namedCheckWindow(x), check) << "the dead manager's check property is gone: nothing to show";
    }

    void startWindowManager() {
        XConnection x;
        const auto check = namedCheckWindow(x);
        if (check && exists(x, *check))
            return;
        char name[] = "openbox";
        char option[] = "--sm-disable";
        char* argv[] = {name, option, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t manager = -1;
        posix_spawnp(&manager, "openbox", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        test::waitUntil([&] {
            const auto named = namedCheckWindow(x);
            return named && exists(x, *named) && *named != check.value_or(0);
        });
    }

    void blackOut() {
        controller->performBlackOutNow();
        ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == black && pixel(650, 400) == black; }));
    }
};

TEST_F(DeadWindowManagerX11Test, AWindowMappedAfterTheWindowManagerDiedStaysUnderTheBlack) {
    TestClient before(red, {100, 120, 300, 200}, "before");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    blackOut();
    killWindowManager();

    TestClient after(blue, {500, 300, 300, 200}, "after");
    ASSERT_TRUE(test::waitUntil([&] { return viewable(desktop->connection(), after.window()); }));
    EXPECT_FALSE(test::waitUntil([&] { return pixel(650, 400) != black; }, 1.5)) << "the new window shows above";
    EXPECT_EQ(pixel(250, 220), black);
    const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
    std::filesystem::create_directories(shots);
    test::run({"import", "-window", "root", shots + "/dead-window-manager-new-window-under-black.png"});

    // The window was there all along: it shows once the black goes.
    controller->dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(650, 400) == blue && pixel(250, 220) == red; }));
}

} // namespace
} // anonymous namespace
} // namespace nokto
