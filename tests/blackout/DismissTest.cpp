/*
 * Everything here goes through dismiss, the one call these tests use to leave the black. It takes
 * down the panels, resets the black-out state, stops Work Focus and logs the reason with the whole
 * seconds since shownAt. Its second argument decides whether a saved Work Focus survives. The
 * tests write state fields directly to set up a situation, then compare state, stored settings,
 * log and visible panels afterwards.
 */
#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace dismiss_test {

using DismissTest = BlackoutFixture;

TEST_F(DismissTest, LeavingTheBlackResetsTheStateLogsAndRemovesEveryPanel) {
    addWindow({100, 100, 300, 200});
    set("wakeEffect", "instant");
    c().performBlackOutNow();
    ASSERT_TRUE(c().isBlackShown());
    ASSERT_GT(visiblePanels(), 0u);
    // Set by hand so that the check below proves the wake clears it.
    state().customRunning = true;
    advance(42.7);
    // The number is taken before the wake, which must raise it by exactly one.
    const int session = state().session;
    c().dismiss("url automation");
    advance(1);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(visiblePanels(), 0u);
    EXPECT_FALSE(desk.isBlackAt({200, 200}));
    EXPECT_EQ(state().session, session + 1);
    EXPECT_FALSE(state().customRunning);
    EXPECT_EQ(state().dismissedAt, uptime() - 1);
    // Seconds are cut, not rounded: 42.7 is logged as 42, and the second wake one second later, at
    // 43.7, as 43.
    EXPECT_EQ(lastLog("dismissed ("), "dismissed (url automation) after 42s");

    // A second wake still logs, counting from the same shownAt.
    c().dismiss("wake now (quick panel)");
    EXPECT_EQ(lastLog("dismissed ("), "dismissed (wake now (quick panel)) after 43s");
}

// A reason that starts with "input: " gets the mode and the focus state added to it. Other
// reasons, such as "url automation", are logged as they are.
TEST_F(DismissTest, InputReasonsNameTheModeAndTheFocusState) {
    struct Case {
        const char* name;
        bool spotlight;
        bool keyWatch;
        const char* logged;
    };
    for (const Case& k :
         {Case{"away", false, true, "dismissed (input: x; mode Away, focus not used) after 0s"},
          Case{"follow", true, true, "dismissed (input: x; mode Follow, focus live) after 0s"},
          Case{"follow without key watch", true, false,
               "dismissed (input: x; mode Follow, focus off (no Accessibility, so Escape \u00d73 is not watched)) after 0s"}}) {
        SCOPED_TRACE(k.name);
        set("spotlight", k.spotlight);
        // The monitor is not put back, so the case without a key watch has to stay last.
        if (!k.keyWatch)
            state().keyMonitor.reset();
        // No black is raised in this test. Moving shownAt to the present gives each line its
        // "after 0s".
        state().shownAt = uptime();
        c().dismiss("input: x");
        EXPECT_EQ(lastLog("dismissed ("), k.logged);
    }
}

// Leaving the black tells the truth about the displays: a wake by a command while they sleep keeps them
// asleep for the lifecycle.
TEST_F(DismissTest, DisplaysAsleepFollowsTheDisplaysNotTheWake) {
    for (bool asleep : {true, false}) {
        SCOPED_TRACE(asleep);
        desk.setDisplaysAsleep(asleep);
        // The state starts as true in both passes, so the second one shows the flag being
        // corrected to what the displays report, not just left alone.
        state().displaysAsleep = true;
        c().dismiss("url automation");
        EXPECT_EQ(state().displaysAsleep, asleep);
    }
}

// Work Focus stops either way. Keeping leaves its stored active flag, start time and pending
// restoration for later; clearing turns the flag off, removes the start time and drops the
// restoration.
TEST_F(DismissTest, SavedWorkFocusIsKeptOnlyWhenAsked) {
    for (SavedWorkFocus saved : {SavedWorkFocus::keep, SavedWorkFocus::clear}) {
        c().performBlackOutNow();
        state().workFocus.begin(25, now(), std::nullopt);
        state().pendingModeRestoration = true;
        set("workFocusActive", true);
        set("workFocusStartedAt", now());
        c().dismiss(saved == SavedWorkFocus::keep ? "paused" : "work focus stopped", saved);
        EXPECT_FALSE(state().workFocus.on);
        EXPECT_EQ(desk.defaults().value("workFocusActive").asBool(), saved == SavedWorkFocus::keep);
        EXPECT_EQ(desk.defaults().value("workFocusStartedAt").isMissing(), saved == SavedWorkFocus::clear);
        EXPECT_EQ(state().pendingModeRestoration, saved == SavedWorkFocus::keep);
        EXPECT_EQ(lastLog("work focus: "), "work focus: stopped");
        // Puts time between this wake and the next pass, since a black-out asked for right after a
        // wake can be held back.
        advance(2);
    }
}

// The wake's effect is seen on screen: an instant wake leaves no panel of the black behind at once, a
// faded one keeps its fading black up for a moment.
TEST_F(DismissTest, LockedScreenMakesTheWakeInstant) {
    set("wakeEffect", "fade");
    set("effectSeconds", 2.0);
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        c().performBlackOutNow();
        advance(5);
        ASSERT_TRUE(c().isBlackShown());
        state().screenLocked = locked;
        c().dismiss("url automation");
        // Checked before any time passes: unlocked, the fading black still has panels up; locked,
        // none are left. The 5 seconds that follow outlast the 2 second effect, so both passes end
        // without panels.
        EXPECT_EQ(visiblePanels() == 0, locked);
        advance(5);
        EXPECT_EQ(visiblePanels(), 0u);
        state().screenLocked = false;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
