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
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nokto {
namespace {

using test::TestClient;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// Stops the program's main thread alone, as a debugger stopping one thread does: a helper process attaches to
// that thread with ptrace and interrupts it, while the program's other threads run on. The program gains no
// switch for this; the main thread simply stops turning its loop. Releasing ends the helper, which lets the
// thread go on.
class StuckMainThread {
public:
    explicit StuckMainThread(pid_t program) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_helper = fork();
        if (m_helper == 0) {
            close(ready[0]);
            char stopped = 0;
            int status = 0;
            // The process id is also the main thread's id; ptrace attaches to that one thread.
            if (ptrace(PTRACE_SEIZE, program, nullptr, nullptr) == 0 &&
                ptrace(PTRACE_INTERRUPT, program, nullptr, nullptr) == 0 && waitpid(program, &status, __WALL) == program)
                stopped = 1;
            [[maybe_unused]] const ssize_t told = write(ready[1], &stopped, 1);
            // Leaves the thread stopped at every further stop; when the program ends, its end is collected
            // here first, so its parent can collect it in turn.
            while (waitpid(program, &status, __WALL) == program)
                if (WIFEXITED(status) || WIFSIGNALED(status))
                    break;
            _exit(0);
        }
        close(ready[1]);
        if (read(ready[0], &m_stopped, 1) != 1)
            m_stopped = 0;
        close(ready[0]);
    }
    ~StuckMainThread() { release(); }
    StuckMainThread(const StuckMainThread&) = delete;
    StuckMainThread& operator=(const StuckMainThread&) = delete;

    bool stopped() const { return m_stopped == 1; }
    void release() {
        if (m_helper <= 0)
            return;
        kill(m_helper, SIGKILL);
        waitpid(m_helper, nullptr, 0);
        m_helper = -1;
    }

private:
    pid_t m_helper = -1;
    char m_stopped = 0;
};

// The program itself on the display, with its main thread stuck while the black is up: the watchdog must
// still lift the black on input, and SIGTERM must still end the program.
class UnblankWatchdogX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        program = std::string(binaryDir) + "/nokto";
        shots = std::string(binaryDir) + "/screenshots";
        std::filesystem::create_directories(shots);
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
            << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})";
        connection.emplace();
    }

    void TearDown() override {
        stuck.reset();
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
    int open(const std::string& url) {
        const pid_t child = spawn({program, url});
        int status = -1;
        EXPECT_TRUE(test::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string logText() const {
        std::ifstream in(folder.path() + "/local.umbrafold/Umbrafold.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }

    // Starts the program over two client windows and blacks out; "black out now" is skipped for a second
    // after a wake, so the URL is sent again until it takes.
    void startAndBlackOut() {
        pid = spawn({program});
        ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10)) << logText();
        ASSERT_TRUE(blackOutThroughURL()) << logText();
    }
    bool blackOutThroughURL() {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (open("nokto://blackout") != 0)
                return false;
            if (test::waitUntil([&] { return allBlack(); }, 0.5))
                return true;
        }
        return false;
    }
    void freezeMainThread() {
        stuck.emplace(pid);
        ASSERT_TRUE(stuck->stopped());
        frozenAt = SteadyClock::now();
    }
    // Seconds from SIGTERM to the program's end; none when it still runs after `limit`.
    std::optional<double> terminate(double limit, int& status) {
        const auto sent = SteadyClock::now();
        kill(pid, SIGTERM);
        if (!test::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit))
            return std::nullopt;
        pid = -1;
        return std::chrono::duration<double>(SteadyClock::now() - sent).count();
    }

    std::uint32_t pixel(int x, int y) { return test::rgbAt(test::screenshot(*connection), x, y); }
    bool desktopShows() { return pixel(250, 220) == red && pixel(750, 320) == green; }
    bool allBlack() { return pixel(250, 220) == black && pixel(750, 320) == black && pixel(20, 780) == black; }
    void keepScreenshot(const std::string& name) { test::run({"import", "-window", "root", shots + "/" + name}); }

    std::optional<XConnection> connection;
    std::optional<StuckMainThread> stuck;
    SteadyClock::time_point frozenAt;
    std::string program;
    std::string shots;
    pid_t pid = -1;
};

TEST_F(UnblankWatchdogX11Test, SigtermEndsTheProgramWithItsMainThreadStuckAndLeavesNothingOnScreen) {
    TestClient first(red, {100, 120, 300, 200}, "first");
    TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));
    startAndBlackOut();
    freezeMainThread();

    int status = -1;
    const auto took = terminate(6.0, status);
    ASSERT_TRUE(took.has_value()) << "still running 6 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(*took, 4.5); // the clean quit was given its time first
    EXPECT_TRUE(desktopShows());
    keepScreenshot("watchdog-after-sigterm-while-stuck.png");
}

TEST_F(UnblankWatchdogX11Test, MotionLiftsTheBlackWhileTheMainThreadIsStuckAndTheProgramSaysWhyOnceBack) {
    TestClient first(red, {100, 120, 300, 200}, "first");
    TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));
    startAndBlackOut();
    freezeMainThread();

    // Input within the watchdog's patience leaves the black alone: a busy moment is not a stuck program.
    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
    EXPECT_FALSE(test::waitUntil([&] { return !allBlack(); }, 1.0));

    test::waitUntil([&] { return SteadyClock::now() - frozenAt > std::chrono::milliseconds(3200); }, 5);
    ASSERT_TRUE(allBlack());
    const auto moved = SteadyClock::now();
    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "--", "-15", "-25"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 1.0));
    EXPECT_LE(SteadyClock::now() - moved, std::chrono::seconds(1));
    keepScreenshot("watchdog-lifted-while-stuck.png");

    // Back on its feet, the program logs why the black went, and a new black-out shows again.
    stuck->release();
    EXPECT_TRUE(test::waitUntil([&] { return logged("watchdog: the program did not answer for "); }, 3)) << logText();
    ASSERT_TRUE(blackOutThroughURL()) << logText();

    int status = -1;
    const auto took = terminate(6.0, status);
    ASSERT_TRUE(took.has_value());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(*took, 4.0); // a main thread that answers quits cleanly, without the watchdog
    EXPECT_TRUE(desktopShows());
}

} // namespace
} // namespace nokto
