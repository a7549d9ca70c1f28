/*
 * Checks the virtual run loop that the simulated backends wait on: posted work, timers, the wall
 * clock and worker threads. Time moves when a test advances it, and work that falls due on the way
 * runs inside that call, so results can be read straight afterwards.
 */
#include "backends/sim/SimRunLoop.h"

#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <vector>

namespace nokto {
namespace {
namespace sim_run_loop_test {

// Posted in the order 2, 1, 0 but run by due time. After 0.3 s the work at 0 and 0.2 has run, and
// the work at 0.5 waits for the next advance. Each sees the clock at its own due time, not at the
// end of the advance.
TEST(SimRunLoopTest, RunsDueWorkInTimeOrderAndMovesTheClock) {
    SimRunLoop loop;
    const Seconds start = loop.uptime();
    std::vector<std::pair<int, Seconds>> ran;
    loop.postAfter(0.5, [&] { ran.push_back({2, loop.uptime() - start}); });
    loop.postAfter(0.2, [&] { ran.push_back({1, loop.uptime() - start}); });
    loop.post([&] { ran.push_back({0, loop.uptime() - start}); });
    loop.advanceBy(0.3);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].first, 0);
    EXPECT_NEAR(ran[1].second, 0.2, 1e-9);
    EXPECT_NEAR(loop.uptime() - start, 0.3, 1e-9);
    loop.advanceBy(1);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_NEAR(ran[2].second, 0.5, 1e-9);
}

TEST(SimRunLoopTest, RepeatingTimerFiresUntilInvalidated) {
    SimRunLoop loop;
    int fired = 0;
    auto timer = loop.makeTimer(0.05, TimerRepeat::repeating, 0.005, [&] { ++fired; });
    loop.advanceBy(0.5);
    // Firings at 0.05, 0.10 and so on up to 0.50 make ten, the one at the very end included.
    EXPECT_EQ(fired, 10);
    timer->invalidate();
    loop.advanceBy(0.5);
    EXPECT_EQ(fired, 10);
    EXPECT_FALSE(timer->isValid());
}

TEST(SimRunLoopTest, DestroyedTimerNeverFiresAndOneShotEnds) {
    SimRunLoop loop;
    int fired = 0;
    auto once = loop.makeTimer(1, TimerRepeat::once, 0, [&] { ++fired; });
    {
        // Dropping the handle cancels the timer; had it fired, the count would be 101.
        auto dropped = loop.makeTimer(0.5, TimerRepeat::once, 0, [&] { fired += 100; });
    }
    loop.advanceBy(2);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(once->isValid());
}

TEST(SimRunLoopTest, WallClockJumpsLeaveUptimeAlone) {
    SimRunLoop loop;
    const Seconds up = loop.uptime();
    loop.setWallClock(loop.now() - 3600);
    EXPECT_EQ(loop.uptime(), up);
    loop.advanceBy(1);
    EXPECT_DOUBLE_EQ(loop.uptime(), up + 1);
}

// The worker thread of the simulated desktop runs on the virtual loop: its work, its frames and its final
// work are its own (`isCurrent`); once stopped nothing queued runs. Stopped from elsewhere it ends at once;
// stopped from its own work, the final work follows that work.
TEST(SimRunLoopTest, WorkerThreadRunsInVirtualTimeAndStopsWithItsFinalWork) {
    SimRunLoop loop;
    std::unique_ptr<WorkerThread> worker = loop.makeWorkerThread("umbrafold.fx");
    WorkerThread& thread = *worker;
    std::vector<std::string> ran;
    EXPECT_FALSE(thread.isCurrent());
    thread.post([&] { ran.push_back(thread.isCurrent() ? "posted" : "posted elsewhere"); });
    std::unique_ptr<FrameSource> frames = thread.makeFrameSource(60);
    frames->start([&](Seconds) { ran.push_back(thread.isCurrent() ? "frame" : "frame elsewhere"); });
    thread.postAfter(0.5, [&] { ran.push_back("too late"); });
    // One frame at 60 Hz and a little more, so that rounding cannot leave the first frame just out
    // of reach.
    loop.advanceBy(1.0 / 60 + 1e-6);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "frame"}));

    bool lastOnThread = false;
    thread.stop([&] {
        lastOnThread = thread.isCurrent();
        ran.push_back("last");
    });
    thread.stop([&] { ran.push_back("second last"); });
    // The final work has already run when stop() returns, without another turn of the loop. A
    // second stop() does not run the work it is given.
    EXPECT_EQ(ran.back(), "last");
    thread.post([&] { ran.push_back("after stop"); });
    loop.advanceBy(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "frame", "last"}));
    EXPECT_TRUE(lastOnThread);

    std::unique_ptr<WorkerThread> other = loop.makeWorkerThread("other");
    bool otherLast = false;
    // Here stop() is called from the worker's own work, so its final work needs the loop to run.
    other->post([&] { other->stop([&] { otherLast = true; }); });
    loop.runUntilIdle();
    EXPECT_TRUE(otherLast);
    other.reset();
}

} // namespace
} // anonymous namespace
} // namespace nokto
