#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

extern char** environ;

namespace nokto {
namespace {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// The program itself on the display, driven as a user's script would: automation URLs through a second
// copy, pointer motion through xdotool. Its settings, log and lock live in a private folder.
class MainJobX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        program = std::string(binaryDir) + "/nokto";
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
            << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})";
        connection.emplace();
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        X11FolderFixture::TearDown();
    }

    pid_t spawn(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = -1;
        EXPECT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        return child;
    }
    // A second copy with a URL: it hands the URL over and exits with status 0.
    int open(const std::string& url) {
        const pid_t child = spawn({program, url});
        int status = -1;
        EXPECT_TRUE(test::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        std::ifstream in(folder.path() + "/local.umbrafold/Umbrafold.log");
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }
    std::string logText() const {
        std::string out;
        for (const auto& l : logs())
            out += l + "\n";
        return out;
    }
    bool logged(const std::string& prefix) const {
        for (const auto& l : logs())
            if (l.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // "Black out now" is skipped for a second after a wake, so the URL is sent again until it takes.
    bool blackOutThroughURL() {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (open("nokto://blackout") != 0)
                return false;
            if (test::waitUntil([&] { return allBlack(); }, 0.5))
                return true;
        }
        return false;
    }
    std::uint32_t pixel(int x, int y) { return test::rgbAt(test::screenshot(*connection), x, y); }
    bool desktopShows() { return pixel(250, 220) == red && pixel(750, 320) == green; }
    bool allBlack() { return pixel(250, 220) == black && pixel(750, 320) == black && pixel(20, 780) == black; }

    std::optional<XConnection> connection;
    std::string program;
    pid_t pid = -1;
};

TEST_F(MainJobX11Test, UrlsBlackOutAndDismissPointerMotionWakesAndSigtermEndsCleanly) {
    TestClient first(red, {100, 120, 300, 200}, "first");
    TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));

    pid = spawn({program});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));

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

    pid = spawn({program});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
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
    const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
    std::filesystem::create_directories(shots);
    test::run({"import", "-window", "root", shots + "/pinned-before-move.png"});

    ASSERT_EQ(test::run({"xdotool", "windowmove", "--sync", std::to_string(pinned.window()), "500", "450"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(650, 550) == red && pixel(250, 220) == black; }, 3.0))
        << logText();
    EXPECT_EQ(pixel(750, 320), black);
    test::run({"import", "-window", "root", shots + "/pinned-after-move.png"});
}

TEST_F(MainJobX11Test, ASecondPlainLaunchReopensTheFirst) {
    pid = spawn({program});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    ASSERT_EQ(open("--reopen-test-is-no-url"), 0);
    EXPECT_TRUE(test::waitUntil([&] { return logged("opened again: showing Settings"); }));
    EXPECT_TRUE(logged("another copy runs ("));
}

} // namespace
} // namespace nokto
