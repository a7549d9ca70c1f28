/*
 * Checks the main tick's timer by moving the simulated loop forward and reading the step count. A
 * slow fire comes every 0.25 s and adds five steps, a fast one every 0.05 s and adds one, so both
 * count twenty steps a second.
 */
#include "SceneFixture.h"

namespace nokto {
namespace {
namespace main_tick_test {

using MainTickTest = SceneFixture;

TEST_F(MainTickTest, SlowModeRoundsTheStepCountDownToAMultipleOfFive) {
    struct Case {
        long tick;
        bool fast;
        long expected;
    };
    // A slow tick moves in fives, so 23 drops to 20 and 4 to 0, while 25 stays; fast mode keeps
    // 23.
    for (const Case& k : {Case{23, false, 20}, Case{23, true, 23}, Case{25, false, 25}, Case{4, false, 0}}) {
        scene().tick = k.tick;
        c().scheduleTick(k.fast);
        EXPECT_EQ(scene().tick, k.expected) << k.tick << (k.fast ? " fast" : " slow");
        EXPECT_EQ(scene().fastTick, k.fast);
    }
}

TEST_F(MainTickTest, ReschedulingLeavesExactlyOneTimer) {
    const int& fires = activity.ticks;
    c().scheduleTick(false);
    c().scheduleTick(false);
    loop().advanceBy(1.0);
    // One slow timer fires four times in a second; a first timer left running would double that.
    EXPECT_EQ(fires, 4);
    EXPECT_EQ(scene().tick, 20);
}

TEST_F(MainTickTest, EachFireFirstChoosesItsSpeed) {
    struct Case {
        const char* name;
        bool shown, locked, asleep;
        bool fast;
        long steps;
    };
    for (const Case& k : {Case{"no black", false, false, false, false, 5}, Case{"black, awake", true, false, false, true, 1},
                          Case{"black, locked", true, true, false, false, 5},
                          Case{"black, displays asleep", true, false, true, false, 5}}) {
        SCOPED_TRACE(k.name);
        black.shown = k.shown;
        blackout().shownAt = loop().uptime(); // no input since the black came up
        blackout().screenLocked = k.locked;
        blackout().displaysAsleep = k.asleep;
        scene().tick = 0;
        // Started slow in every case, so the first fire comes at 0.25 s and picks the speed. With
        // the black awake it adds 1, then five fast fires make 6; otherwise 5 becomes 10.
        c().scheduleTick(false);
        loop().advanceBy(0.25);
        EXPECT_EQ(scene().fastTick, k.fast);
        EXPECT_EQ(scene().tick, k.steps);
        // Fast mode keeps counting in single steps every 0.05 s.
        loop().advanceBy(0.25);
        EXPECT_EQ(scene().tick, k.fast ? 6 : 10);
    }
}

TEST_F(MainTickTest, AReleasedControllerStopsTheTimer) {
    const int& fires = activity.ticks;
    c().scheduleTick(true);
    loop().advanceBy(0.05);
    EXPECT_EQ(fires, 1);
    program.reset();
    controller = nullptr;
    loop().advanceBy(1.0);
    EXPECT_EQ(activity.ticks, 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
