#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace nokto {
namespace {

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

} // namespace
} // namespace nokto
