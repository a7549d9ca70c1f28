#include "support/x11/ProgramX11Fixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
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
        first.reset();
        second.reset();
        ProgramX11Fixture::TearDown();
    }

    // Shows two client windows, then starts the program over them and blacks out.
    void showTwoClientsThenStartAndBlackOut() {
        first.emplace(red, RootRect{100, 120, 300, 200}, "first");
        second.emplace(green, RootRect{600, 220, 300, 200}, "second");
        ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));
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

    // Waits until `seconds` have passed since `since`; nothing is measured by it.
    static void waitPast(SteadyClock::time_point since, double seconds) {
        test::waitUntil([&] { return secondsSince(since) > seconds; }, seconds + 1);
    }
    static double secondsSince(SteadyClock::time_point since) {
        return std::chrono::duration<double>(SteadyClock::now() - since).count();
    }
    // The seconds the watchdog's line says the program left unanswered; none without the line.
    std::optional<double> unansweredSecondsLogged() const {
        const std::string lead = "watchdog: the program did not answer for ";
        const std::string log = logText();
        const std::size_t at = log.find(lead);
        if (at == std::string::npos)
            return std::nullopt;
        return std::strtod(log.c_str() + at + lead.size(), nullptr);
    }

    bool desktopShows() { return pixel(250, 220) == red && pixel(750, 320) == green; }
    bool allBlack() { return pixel(250, 220) == black && pixel(750, 320) == black && pixel(20, 780) == black; }

    std::optional<TestClient> first;
    std::optional<TestClient> second;
    std::optional<StuckMainThread> stuck;
    SteadyClock::time_point frozenAt;
};

TEST_F(UnblankWatchdogX11Test, SigtermEndsTheProgramWithItsMainThreadStuckAndLeavesNothingOnScreen) {
    showTwoClientsThenStartAndBlackOut();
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

// The main thread is asked when input comes; one that stays silent for three seconds loses the black without
// any further input, and the line it logs once back counts from the question, not from its last turn.
TEST_F(UnblankWatchdogX11Test, MotionLiftsTheBlackWhileTheMainThreadIsStuckAndTheProgramSaysWhyOnceBack) {
    showTwoClientsThenStartAndBlackOut();
    freezeMainThread();
    // Far enough from the main thread's last turn that it counts as not turning, and that a line counting
    // from that turn instead of the question would say four seconds or more.
    waitPast(frozenAt, 1.0);

    // A busy moment is not a stuck program: the black stays while the question is young.
    const auto moved = SteadyClock::now();
    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
    EXPECT_FALSE(test::waitUntil([&] { return !allBlack(); }, 1.0));

    // No more input: the question's time running out is enough.
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 4.5 - secondsSince(moved)));
    const double lifted = secondsSince(moved);
    EXPECT_GE(lifted, 2.9);
    EXPECT_LE(lifted, 4.5);
    test::keepScreenshot("watchdog-lifted-while-stuck.png");

    // Back on its feet, the program logs why the black went, and a new black-out shows again.
    stuck->release();
    EXPECT_TRUE(test::waitUntil([&] { return unansweredSecondsLogged().has_value(); }, 3)) << logText();
    const std::optional<double> unanswered = unansweredSecondsLogged();
    ASSERT_TRUE(unanswered.has_value());
    EXPECT_GE(*unanswered, 2.95) << logText();
    EXPECT_LT(*unanswered, 3.6) << logText();
    ASSERT_TRUE(blackOutThroughURL([&] { return allBlack(); })) << logText();

    int status = -1;
    const auto took = terminate(6.0, status);
    ASSERT_TRUE(took.has_value());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(*took, 4.0); // a main thread that answers quits cleanly, without the watchdog
    EXPECT_TRUE(desktopShows());
}

// A key brings no motion for the program to find once back, so only the watchdog's word tells it that the
// black is gone: it takes that as a wake, and a black-out asked for right after shows again at once.
TEST_F(UnblankWatchdogX11Test, AfterTheWatchdogLiftedTheBlackTheProgramTakesItAsAWake) {
    showTwoClientsThenStartAndBlackOut();
    waitPast(SteadyClock::now(), 2.2); // past the moment after a black-out in which input does not count
    freezeMainThread();
    waitPast(frozenAt, 0.3);
    ASSERT_EQ(test::run({"xdotool", "key", "shift"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 4.5)) << logText();
    waitPast(frozenAt, 6.0);

    stuck->release();
    ASSERT_TRUE(test::waitUntil([&] { return unansweredSecondsLogged().has_value(); }, 3)) << logText();
    EXPECT_TRUE(test::waitUntil([&] { return logged("dismissed ("); }, 3)) << logText();
    // Black out now is skipped for a second after a wake.
    waitPast(SteadyClock::now(), 1.2);
    ASSERT_EQ(open("nokto://blackout"), 0);
    EXPECT_TRUE(test::waitUntil([&] { return allBlack(); }, 1.5)) << logText();
    test::keepScreenshot("watchdog-lift-then-black-out-again.png");
}

// A black-out handed over while the main thread is stuck waits for it. The watchdog lifts the black meanwhile;
// once back, the main thread hears of that lift before it takes the URL, so the black-out is carried out and
// not taken for a no-op on a black that is no longer there.
TEST_F(UnblankWatchdogX11Test, ABlackOutHandedOverWhileStuckIsCarriedOutOnceBack) {
    showTwoClientsThenStartAndBlackOut();
    waitPast(SteadyClock::now(), 2.2); // past the moment after a black-out in which input does not count
    freezeMainThread();
    // The bus answers without the main thread: the URL is taken and waits for it.
    ASSERT_EQ(open("nokto://blackout"), 0) << logText();
    ASSERT_EQ(test::run({"xdotool", "key", "shift"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 4.5)) << logText();
    const auto lifted = SteadyClock::now();
    waitPast(lifted, 1.2);

    stuck->release();
    EXPECT_TRUE(test::waitUntil([&] { return allBlack(); }, 3)) << logText();
    const std::string log = logText();
    const std::size_t heard = log.find("watchdog: the program did not answer for ");
    const std::size_t carried = log.rfind("url automation: blackout");
    ASSERT_NE(heard, std::string::npos) << log;
    EXPECT_NE(carried, std::string::npos) << log;
    EXPECT_GT(carried, heard) << log;
    EXPECT_EQ(log.find("black out now: skipped"), std::string::npos) << log;
    test::keepScreenshot("watchdog-black-out-handed-over-while-stuck.png");
}

// A warp (an absolute move from a remote desktop, say) brings no raw motion, nor motion at the root while the
// pointer is over the black; the end of the server's idle time tells the watchdog of it. A player keeping the
// screen on ends the idle time too, but moves nothing: that is no input.
TEST_F(UnblankWatchdogX11Test, APointerWarpLiftsTheBlackWhileTheMainThreadIsStuck) {
    // Away from where the warp goes, which a run before may have left it at: a warp to where the pointer
    // already stands moves nothing.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "40", "40"}), 0);
    showTwoClientsThenStartAndBlackOut();
    freezeMainThread();

    // Without input nothing is asked, so a stuck main thread alone leaves the black up; each reset comes
    // after the idle time rested long enough for the server to tell of its end.
    xcb_connection_t* player = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(player));
    for (int reset = 1; reset <= 3; ++reset) {
        waitPast(frozenAt, 0.4 * reset);
        xcb_force_screen_saver(player, XCB_SCREEN_SAVER_RESET);
        xcb_flush(player);
    }
    xcb_disconnect(player);
    waitPast(frozenAt, 1.2 + 3.3); // a question the last reset raised would have come due
    ASSERT_TRUE(allBlack());
    const auto moved = SteadyClock::now();
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "420", "310"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 4.5 - secondsSince(moved)));
    EXPECT_LE(secondsSince(moved), 4.5);
    test::keepScreenshot("watchdog-lifted-by-warp-while-stuck.png");
    stuck->release();
    EXPECT_TRUE(test::waitUntil([&] { return unansweredSecondsLogged().has_value(); }, 3)) << logText();
    const std::optional<double> unanswered = unansweredSecondsLogged();
    ASSERT_TRUE(unanswered.has_value());
    EXPECT_LT(*unanswered, 3.6) << logText(); // from the warp's question, not from the freeze
}

// A main thread that turns its loop again answers the question input raised: the black it puts up again right
// after is still up once the question's time has run out, and the watchdog never speaks.
TEST_F(UnblankWatchdogX11Test, AQuestionTheMainThreadAnswersLeavesTheBlackToTheProgram) {
    showTwoClientsThenStartAndBlackOut();
    // Past the moment after a black-out in which input does not count.
    waitPast(SteadyClock::now(), 2.2);
    // Held only for the watchdog to see no recent turn, so that the move is sure to raise a question.
    freezeMainThread();
    waitPast(frozenAt, 0.3);

    const auto moved = SteadyClock::now();
    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
    EXPECT_FALSE(test::waitUntil([&] { return !allBlack(); }, 0.5));
    stuck->release();
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 2.0)) << logText(); // the program's own lift
    ASSERT_TRUE(blackOutThroughURL([&] { return allBlack(); })) << logText();
    ASSERT_LT(secondsSince(moved), 3.0) << "the black came back too late to be up when the question is due";

    waitPast(moved, 4.5);
    EXPECT_TRUE(allBlack());
    EXPECT_FALSE(logContains("watchdog:")) << logText();
}

} // namespace
} // anonymous namespace
} // namespace nokto
