/*
 * Checks the run loop on a live Qt application: posted work, background queues, timers and paced
 * frames. Work for the main thread runs only while waitUntil lets events through, so each test
 * starts something, waits on a condition and then judges order, thread or time. Time checks set
 * lower bounds on when a callback ran, and a wait expected to run out shows that nothing more
 * fires.
 */
#include "backends/linux/QtRunLoop.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

namespace nokto {
namespace {
namespace qt_run_loop_test {

class QtRunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        // The application has to exist before the loop is made. After a skip SetUp has already
        // returned, and loop stays null.
        test::ensureApplication();
        loop = std::make_unique<QtRunLoop>();
    }
    std::unique_ptr<QtRunLoop> loop;
};

TEST_F(QtRunLoopTest, PostsRunInOrderOnTheMainThreadAlsoFromAQueue) {
    std::vector<int> order;
    bool queueOnMain = true;
    bool replyOnMain = false;
    auto queue = loop->makeQueue("test.queue");
    EXPECT_EQ(queue->label(), "test.queue");
    loop->post([&] { order.push_back(1); });
    loop->post([&] { order.push_back(2); });
    // The item runs on the queue's thread and posts its reply back. The order vector is touched on
    // the main thread only, so it needs no lock, and 3 comes last because 1 and 2 were posted
    // before the queue had any work.
    queue->async([&] {
        queueOnMain = loop->isMainThread();
        loop->post([&] {
            replyOnMain = loop->isMainThread();
            order.push_back(3);
        });
    });
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(queueOnMain);
    EXPECT_TRUE(replyOnMain);
    EXPECT_TRUE(loop->isMainThread());
}

// Linux lists one entry per live thread in this directory.
std::size_t threadsOfThisProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Queues are made at start for work that may never come: one starts its thread with its first item or timer.
TEST_F(QtRunLoopTest, AQueueStartsItsThreadOnlyWithItsFirstWork) {
    const std::size_t before = threadsOfThisProcess();
    std::vector<std::unique_ptr<TaskQueue>> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(loop->makeQueue("test.idle"));
    // At most, not equal: an unrelated thread may have ended since the first count.
    EXPECT_LE(threadsOfThisProcess(), before);

    std::atomic<bool> ran = false;
    idle[0]->async([&] { ran = true; });
    std::atomic<bool> fired = false;
    auto timer = idle[1]->makeTimer(0.01, TimerRepeat::once, 0, [&] { fired = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ran && fired; }));
    // The queues go here while the flags their work refers to still exist; left to the end of the
    // scope, the flags would be destroyed first.
    idle.clear();
}

// The tolerance may only make a timer later: with 0.25 and 0.1, firing at 0.2 s would fail. No
// upper bound is checked beyond the wait itself, since a busy machine can delay a callback.
TEST_F(QtRunLoopTest, TimersNeverFireEarly) {
    struct Case {
        Seconds interval;
        Seconds tolerance;
    };
    for (const Case& c : std::vector<Case>{{0.05, 0}, {0.05, 0.005}, {0.2, 0.02}, {0.25, 0.1}}) {
        SCOPED_TRACE(c.interval);
        const Seconds start = loop->uptime();
        std::optional<Seconds> fired;
        auto timer = loop->makeTimer(c.interval, TimerRepeat::once, c.tolerance, [&] { fired = loop->uptime(); });
        ASSERT_TRUE(test::waitUntil([&] { return fired.has_value(); }));
        EXPECT_GE(*fired - start, c.interval);
        // A one-shot timer turns invalid by itself once it has fired.
        EXPECT_FALSE(timer->isValid());
    }
    std::optional<Seconds> delayed;
    const Seconds start = loop->uptime();
    loop->postAfter(0.05, [&] { delayed = loop->uptime(); });
    ASSERT_TRUE(test::waitUntil([&] { return delayed.has_value(); }));
    EXPECT_GE(*delayed - start, 0.05);
}

TEST_F(QtRunLoopTest, ARepeatingTimerStopsWhenItsHandleGoesInsideTheCallback) {
    int fired = 0;
    std::unique_ptr<Timer> timer;
    // The callback destroys its own timer while it runs, so the timer must survive that, and
    // nothing here may use the captures after the reset. The handle is declared beforehand because
    // the callback refers to it.
    timer = loop->makeTimer(0.01, TimerRepeat::repeating, 0, [&] {
        if (++fired == 3)
            timer.reset();
    });
    ASSERT_TRUE(test::waitUntil([&] { return fired == 3; }));
    // This wait is meant to run out: 0.1 s would have room for about ten more firings.
    EXPECT_FALSE(test::waitUntil([&] { return fired > 3; }, 0.1));

    int invalidated = 0;
    auto other = loop->makeTimer(0.01, TimerRepeat::repeating, 0, [&] { ++invalidated; });
    // Here the handle is kept and only invalidated, the other way to stop a repeating timer.
    other->invalidate();
    EXPECT_FALSE(other->isValid());
    EXPECT_FALSE(test::waitUntil([&] { return invalidated > 0; }, 0.1));
}

TEST_F(QtRunLoopTest, AQueueTimerFiresOnTheQueueInTurnAndStopsWithItsHandle) {
    auto queue = loop->makeQueue("test.timers");
    std::atomic<int> fired = 0;
    std::atomic<bool> onMain = false;
    std::atomic<bool> overlapped = false;
    std::atomic<bool> busy = false;
    const Seconds start = loop->uptime();
    std::atomic<double> firstAt = -1;
    auto timer = queue->makeTimer(0.02, TimerRepeat::repeating, 0, [&] {
        // The exchange returns the old value, so true means that another piece of the queue's work
        // was still in progress. The items below make the same test, which catches a timer running
        // beside them.
        if (busy.exchange(true))
            overlapped = true;
        onMain = onMain || loop->isMainThread();
        // Only the first firing finds -1 and stores its time. A failed exchange overwrites unset,
        // so it is made anew each time.
        double unset = -1;
        firstAt.compare_exchange_strong(unset, loop->uptime());
        ++fired;
        busy = false;
    });
    for (int i = 0; i < 20; ++i)
        queue->async([&] {
            if (busy.exchange(true))
                overlapped = true;
            busy = false;
        });
    ASSERT_TRUE(test::waitUntil([&] { return fired >= 3; }));
    EXPECT_GE(firstAt - start, 0.02);
    EXPECT_FALSE(onMain);
    EXPECT_FALSE(overlapped);
    timer.reset();
    // Read after the handle is gone, so only a firing already under way can still add to it.
    const int atStop = fired;
    EXPECT_FALSE(test::waitUntil([&] { return fired > atStop + 1; }, 0.1)); // one may have been under way

    // A queue that stops with a timer still held: the handle outlives it harmlessly.
    auto kept = queue->makeTimer(0.01, TimerRepeat::repeating, 0, [] {});
    queue.reset();
    // The queue's end does not invalidate the timer: the handle still answers, and can be let go
    // later.
    EXPECT_TRUE(kept->isValid());
    kept.reset();
}

TEST_F(QtRunLoopTest, FramesArePacedAtTheDisplayRateCappedAsAsked) {
    loop->setDisplayRate(60);
    // The lower of the two rates wins: 120 asked on a 60 Hz display gives 60, and 30 asked gives
    // 30.
    EXPECT_DOUBLE_EQ(loop->makeFrameSource(120)->framesPerSecond(), 60);
    auto frames = loop->makeFrameSource(30);
    EXPECT_DOUBLE_EQ(frames->framesPerSecond(), 30);
    std::vector<Seconds> times;
    frames->start([&](Seconds t) { times.push_back(t); });
    EXPECT_TRUE(frames->isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return times.size() >= 3; }));
    frames->stop();
    EXPECT_FALSE(frames->isRunning());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // Three time stamps span two frames, 2/30 = 0.067 s; the factor 0.9 allows some jitter, so at
    // least 0.06 s must have passed.
    EXPECT_GE(times.back() - times.front(), 2 / 30.0 * 0.9);
}

} // namespace
} // anonymous namespace
} // namespace nokto
