#include "support/x11/ProgramX11Fixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace unblank_watchdog_x11_test {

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
class UnblankWatchdogX11Test : public test::ProgramX11Fixture {
protected:
    void TearDown() override {
        stuck.reset();
        ProgramX11Fixture::TearDown();
    }

    // Starts the program over two client windows and blacks out.
    void startAndBlackOut() {
        startProgram();
        ASSERT_TRUE(blackOutThroughURL([&] { return allBlack(); })) << logText();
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

    bool desktopShows() { return pixel(250, 220) == red && pixel(750, 320) == green; }
    bool allBlack() { return pixel(250, 220) == black && pixel(750, 320) == black && pixel(20, 780) == black; }

    std::optional<StuckMainThread> stuck;
    SteadyClock::time_point frozenAt;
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
    test::keepScreenshot("watchdog-after-sigterm-while-stuck.png");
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
    test::keepScreenshot("watchdog-lifted-while-stuck.png");

    // Back on its feet, the program logs why the black went, and a new black-out shows again.
    stuck->release();
    EXPECT_TRUE(test::waitUntil([&] { return logContains("watchdog: the program did not answer for "); }, 3))
        << logText();
    ASSERT_TRUE(blackOutThroughURL([&] { return allBlack(); })) << logText();

    int status = -1;
    const auto took = terminate(6.0, status);
    ASSERT_TRUE(took.has_value());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(*took, 4.0); // a main thread that answers quits cleanly, without the watchdog
    EXPECT_TRUE(desktopShows());
}

// A warp (an absolute move from a remote desktop, say) brings no raw motion: the watchdog finds it by looking
// at the pointer.
TEST_F(UnblankWatchdogX11Test, APointerWarpLiftsTheBlackWhileTheMainThreadIsStuck) {
    // Away from where the warp goes, which a run before may have left it at: a warp to where the pointer
    // already stands moves nothing.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "40", "40"}), 0);
    TestClient first(red, {100, 120, 300, 200}, "first");
    TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));
    startAndBlackOut();
    freezeMainThread();

    test::waitUntil([&] { return SteadyClock::now() - frozenAt > std::chrono::milliseconds(3200); }, 5);
    ASSERT_TRUE(allBlack());
    const auto moved = SteadyClock::now();
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "420", "310"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 1.5));
    EXPECT_LE(SteadyClock::now() - moved, std::chrono::milliseconds(1500));
    test::keepScreenshot("watchdog-lifted-by-warp-while-stuck.png");
    stuck->release();
    EXPECT_TRUE(test::waitUntil([&] { return logContains("watchdog: the program did not answer for "); }, 3))
        << logText();
}

} // namespace
} // anonymous namespace
} // namespace nokto
