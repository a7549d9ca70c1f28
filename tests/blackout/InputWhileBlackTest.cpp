/*
 * Simulated keys, pointer moves and clicks are sent to a black screen to see which of them lift
 * it. In Away any counted input does once a short grace is over; in a focus mode only three
 * Escapes or a triple click do, unless the keys cannot be watched. The other tests cover what the
 * regular ticks do meanwhile: timers, idle time, the news poll and screenshot tools. Most tests
 * black out, advance past the grace, send input, and then run the loop so that it is handled.
 */
#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace input_while_black_test {

using InputWhileBlackTest = BlackoutFixture;

TEST_F(InputWhileBlackTest, AwayInputAfterTheGraceWakes) {
    struct Case {
        const char* name;
        std::function<void()> input;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"key", [this] { desk.pressKey(KeyCode::a); }, "input: keyboard activity (monitored or fallback)"},
        {"pointer", [this] { desk.movePointer({500, 400}); }, "input: event type 5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Separates each case from the wake that ended the one before.
        advance(3);
        c().performBlackOutNow();
        advance(0.5);
        k.input(); // within the grace: ignored
        advance(2);
        ASSERT_TRUE(c().isBlackShown());
        k.input();
        advance(0.1);
        EXPECT_FALSE(c().isBlackShown());
        // The first input came at 0.5 seconds and was ignored. The second came at 2.5, and the
        // wake is logged by 2.6, cut to "after 2s".
        EXPECT_EQ(lastLog("dismissed ("), std::string("dismissed (") + k.reason + "; mode Away, focus not used) after 2s");
    }
}

TEST_F(InputWhileBlackTest, InputIsJudgedAsItArrivesNotOnTheNextTick) {
    struct Case {
        const char* name;
        std::function<void()> input;
    };
    const std::vector<Case> cases{
        {"key", [this] { desk.pressKey(KeyCode::a); }},
        {"pointer", [this] { desk.movePointer({500, 400}); }},
        {"burst of motion", [this] {
             // Twenty moves are sent before the loop runs again. Only one of them may dismiss the
             // black, which the count of one below checks.
             for (int i = 0; i < 20; ++i)
                 desk.movePointer({100.0 + i, 400});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        advance(3);
        c().performBlackOutNow();
        advance(0.5);
        k.input(); // within the grace: still ignored, at once and on the ticks after
        // Handles what is already queued without moving the clock; the advance after it then lets
        // the ticks run, so both paths are shown to respect the grace.
        loop().runUntilIdle();
        advance(0.2);
        ASSERT_TRUE(c().isBlackShown());
        advance(2);
        const WallTime before = now();
        k.input();
        loop().runUntilIdle(); // the clock stays put: no tick runs
        EXPECT_EQ(now(), before);
        EXPECT_FALSE(c().isBlackShown());
        EXPECT_EQ(logCount("dismissed ("), 1);
        // Emptied so that the next case counts only its own dismissal.
        clearLog();
    }
}

TEST_F(InputWhileBlackTest, ScopedInputOnlyCountsOnACoveredScreen) {
    desk.addScreen({1000, 0, 800, 600}, "Side", "uuid-side");
    set("monitorsOff", Value("displayUUID:uuid-side"));
    // Works out the scope from the setting just stored: the side screen is left uncovered, so only
    // input on Main counts.
    c().updateInputScope();
    EXPECT_EQ(lastLog("covered screens only"), "covered screens only: [\"Main\"]; action on the others is left alone");
    c().performBlackOutNow();
    advance(3);
    desk.movePointer({1400, 300}); // the uncovered screen
    advance(1);
    EXPECT_TRUE(c().isBlackShown());
    // The screens meet at x 1000, where Side begins. A pointer resting on that shared edge still
    // counts as being on Main, so pushing against the border wakes it.
    desk.movePointer({1000, 300}); // the covered screen's right edge
    advance(0.1);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(lastLog("dismissed ("), "dismissed (input: input on a covered screen; mode Away, focus not used) after 4s");

    // Every screen covered: scoping ends and says so once.
    set("monitorsOff", Value(""));
    clearLog();
    c().updateInputScope();
    // The second call finds the scope unchanged and must not log again.
    c().updateInputScope();
    EXPECT_EQ(logCount("all input counts: every screen covered or pointer watch incomplete"), 1);
}

TEST_F(InputWhileBlackTest, FocusModesIgnoreInputButEscapeThreeTimesAndATripleClickExit) {
    set("spotlight", true);
    for (const char* exit : {"escape", "triple click"}) {
        SCOPED_TRACE(exit);
        advance(3);
        c().performBlackOutNow();
        advance(3);
        // A move, a plain key and a single click, each of which would wake Away, leave a focus
        // mode black.
        desk.movePointer({300, 300});
        desk.pressKey(KeyCode::a);
        desk.click({300, 300});
        advance(1);
        ASSERT_TRUE(c().isBlackShown());
        if (std::string(exit) == "escape") {
            for (int i = 0; i < 3; ++i) {
                // The presses fall at 4.0, 4.3 and 4.6 seconds. Pauses of 0.3 seconds still count
                // as one series, and the third press ends the black.
                desk.pressKey(KeyCode::escape);
                advance(0.3);
            }
            EXPECT_EQ(lastLog("dismissed ("), "dismissed (emergency exit: Escape \u00d73) after 4s");
            EXPECT_EQ(lastLog("Esc seen ("), "Esc seen (3/3, via monitor)");
        } else {
            // The click count is passed along, so the three arrive as one triple click and not as
            // three single ones.
            desk.click({300, 300}, 1);
            desk.click({300, 300}, 2);
            desk.click({300, 300}, 3);
            advance(0.1);
            EXPECT_EQ(lastLog("dismissed ("), "dismissed (triple-click on black) after 4s");
        }
        EXPECT_FALSE(c().isBlackShown());
    }
}

// With no way to see Escape, the black would be hard to leave, so the mode falls back to Away's
// rule. The same kind of pointer move that a watched focus mode ignores now wakes it.
TEST_F(InputWhileBlackTest, WithoutAKeyWatchFocusModesFallBackToAnyInputWakes) {
    desk.input().setMonitorsAvailable(false);
    state().keyMonitor.reset();
    state().localKeyMonitor.reset();
    state().escTap.reset();
    set("spotlight", true);
    c().performBlackOutNow();
    advance(3);
    desk.movePointer({300, 300});
    advance(0.1);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(logCount("focus mode off: "), 1);
    EXPECT_EQ(lastLog("focus mode off: "),
              "focus mode off: no Accessibility, so Escape \u00d73 is not watched; any input lifts the black");
}

TEST_F(InputWhileBlackTest, WorkFocusTimerEndsTheBlack) {
    c().startWorkFocus(false);
    ASSERT_TRUE(c().isBlackShown());
    // The end is set directly, 60 seconds from now. The key press does not wake, the black is
    // still up at 30 seconds and gone at 61.
    state().workFocus.endsAt = now() + 60;
    desk.pressKey(KeyCode::a);
    advance(30);
    EXPECT_TRUE(c().isBlackShown());
    advance(31);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("dismissed (work focus: timer ended)"));
}

// After 10 idle seconds Work Focus switches to the usual full black-out. Input then only ends that
// step away: the session goes on and its black stays, where Away would have been dismissed.
TEST_F(InputWhileBlackTest, WorkFocusStepsAwayAfterTheIdleDelayAndComesBack) {
    set("idleSeconds", 10);
    c().startWorkFocus(false);
    advance(11);
    EXPECT_TRUE(state().workFocus.away);
    EXPECT_TRUE(logged("work focus: idle, the usual black-out"));
    desk.movePointer({200, 200});
    advance(0.1);
    EXPECT_FALSE(state().workFocus.away);
    EXPECT_TRUE(c().isBlackShown());
}

TEST_F(InputWhileBlackTest, DisplaysWakingThenInputLogsTheTouchAndWakes) {
    c().performBlackOutNow();
    advance(3);
    // Only the program's own flag is set; the simulated displays stay awake. The touch therefore
    // finds the flag out of date, and the log shows it going from true to false.
    state().displaysAsleep = true;
    advance(1);
    EXPECT_TRUE(c().isBlackShown());
    desk.movePointer({300, 300});
    advance(0.3);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(lastLog("touch while black"),
              "touch while black: displays asleep true \u2192 false, screen locked false \u2192 false (the session says "
              "locked: false)");
}

// The news poll runs while the displays sleep, though the scene is not read then.
TEST_F(InputWhileBlackTest, NewsPollRunsWhileAsleep) {
    c().performBlackOutNow();
    advance(1);
    state().displaysAsleep = true;
    // Counting starts here, so polls made before the displays were marked asleep do not help to
    // reach the two expected within 30 seconds.
    activity.newsPolls = 0;
    advance(30);
    EXPECT_GE(activity.newsPolls, 2);
}

// The window is in the scene from the start, but it is logged only once the capture tool opens,
// and one time although the ticks of 2 seconds see it again.
TEST_F(InputWhileBlackTest, ScreenshotToolWindowsAreLoggedOncePerChange) {
    edges.captureProcesses = {55};
    const std::uint32_t tool = addWindow({10, 20, 200, 100}, 55, "flameshot");
    c().performBlackOutNow();
    advance(1);
    edges.captureOpen = true;
    advance(2);
    EXPECT_EQ(logCount("screenshot tool windows in the scene"), 1);
    // The log gives y from the top: 800 - 20 - 100 = 680 for a window 100 high whose bottom edge
    // is at 20.
    EXPECT_EQ(lastLog("screenshot tool windows in the scene"),
              "screenshot tool windows in the scene (never the window under the pointer): " + std::to_string(tool) +
                  " layer 0 10,680 200x100");
    EXPECT_EQ(state().captureToolPIDs, std::vector<std::int32_t>{55});
    edges.captureOpen = false;
    // Closing the tool must also empty the kept process ids, or its windows would go on being
    // treated as a capture tool's.
    advance(1);
    EXPECT_TRUE(state().captureToolPIDs.empty());
}

// The 3 seconds put both keys past the grace, where a letter key would wake Away, so it is the
// kind of key that spares the black.
TEST_F(InputWhileBlackTest, VolumeKeysNeverCountAsInput) {
    c().performBlackOutNow();
    advance(3);
    desk.pressKey(KeyCode::volumeUp);
    desk.pressKey(KeyCode::mute);
    advance(1);
    EXPECT_TRUE(c().isBlackShown());
}

} // namespace
} // anonymous namespace
} // namespace nokto
