/*
 * Short black-outs started from the settings are tried here: the tutorial demo, which ends by
 * itself, and the trial of a wake effect, which replaces the chosen effect for one black-out.
 * FakeAppWindows decides whether a demo may start and collects the messages it publishes. Both
 * features depend on how long ago the last wake was, so several tests first call dismiss with no
 * black up, which counts as a wake all the same.
 */
#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace demos_test {

class DemosTest : public BlackoutFixture {
protected:
    // A demo needs both flags. DemoRefusals takes them away one at a time.
    void SetUp() override {
        BlackoutFixture::SetUp();
        windows.settingsShown = true;
        windows.onBlackoutStep = true;
        advance(2);
    }
    const std::vector<std::string>& messages() const { return windows.tutorialDemoMessages; }
};

// The checks at 7.9 and 8.1 seconds close in on the 8 second return from both sides.
TEST_F(DemosTest, DemoReturnsByItselfAfterEightSeconds) {
    c().startTutorialDemo();
    EXPECT_TRUE(c().isBlackShown());
    advance(7.9);
    EXPECT_TRUE(c().isBlackShown());
    advance(0.2);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Starting your demo. Automatic return in 8 seconds.",
                                                  "Your screens are back. Blackout demo complete."}));
    EXPECT_TRUE(logged("dismissed (tutorial demo return)"));
}

// The pointer ends the demo at 3 seconds. The clock then runs past 9, beyond the planned return,
// and the count of two messages shows that the return added no third.
TEST_F(DemosTest, DemoEndedEarlyByInputIsNotEndedTwice) {
    c().startTutorialDemo();
    advance(3);
    desk.movePointer({100, 100});
    advance(0.1);
    EXPECT_FALSE(c().isBlackShown());
    advance(6);
    EXPECT_EQ(messages().back(), "Your screens are back. Blackout demo complete.");
    EXPECT_EQ(messages().size(), 2u);
}

// A refusal is silent: no black and no message, unlike a demo that starts but cannot show its
// black.
TEST_F(DemosTest, DemoRefusals) {
    struct Case {
        const char* name;
        bool settings, step;
    };
    for (const Case& k : {Case{"settings hidden", false, true}, Case{"another step", true, false}}) {
        SCOPED_TRACE(k.name);
        windows.settingsShown = k.settings;
        windows.onBlackoutStep = k.step;
        c().startTutorialDemo();
        EXPECT_FALSE(c().isBlackShown());
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(DemosTest, DemoWithinASecondOfAWakeShowsNoBlack) {
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    advance(0.5);
    c().startTutorialDemo();
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(messages().back(), "No blackout was shown. Check your screens and try again.");
}

// The running black must go first, at once and without waiting for its own effect, and the new one
// follows within 1.2 seconds. The tried effect lasts until that black is dismissed.
TEST_F(DemosTest, TryingAnEffectWhileBlackWakesAtOnceAndBlacksOutAgainWithIt) {
    c().performBlackOutNow();
    advance(2);
    c().tryEffect(WakeEffect::melt);
    EXPECT_TRUE(logged("trying melt once (re-entering from active overlay)"));
    EXPECT_TRUE(logged("dismissed (trying melt while black)"));
    EXPECT_FALSE(c().isBlackShown());
    advance(1.2);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_EQ(c().effectiveWakeEffect(), WakeEffect::melt);
    c().dismiss("url automation");
    EXPECT_EQ(c().effectiveWakeEffect(), WakeEffect::fade); // the setting's effect again
}

// The trial is asked for 0.2 seconds after the wake. At 1.0 second there is still no black and at
// 1.1 it is up, so the wait is counted from the wake and not from the request.
TEST_F(DemosTest, TryingAnEffectSoonAfterAWakeWaits) {
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    advance(0.2);
    c().tryEffect(WakeEffect::ink);
    advance(0.8);
    EXPECT_FALSE(c().isBlackShown());
    advance(0.1);
    EXPECT_TRUE(c().isBlackShown());
}

// The trial keeps its effect while its black-out waits on a retrying window read.
TEST_F(DemosTest, TrialEffectSurvivesARetriedRead) {
    // The list fails only while the trial starts, so the first read is lost and a retry within
    // 0.06 seconds brings the black up.
    desk.windows().setWindowListFails(true);
    c().tryEffect(WakeEffect::tv);
    desk.windows().setWindowListFails(false);
    advance(0.06);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_EQ(c().effectiveWakeEffect(), WakeEffect::tv);

    // A trial whose black never comes up gives the setting back.
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    advance(70);
    // This time the list keeps failing, so the retries run out without a black and the tried
    // effect must not stay behind.
    desk.windows().setWindowListFails(true);
    c().tryEffect(WakeEffect::tv);
    advance(1);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(c().effectiveWakeEffect(), WakeEffect::fade);
}

// Waking from the settings drops a saved mode that was waiting to be restored, and counts as input
// itself, so the idle time starts again from zero.
TEST_F(DemosTest, WakeNowFromSettingsClearsAPendingRestoration) {
    state().pendingModeRestoration = true;
    set("workFocusActive", true);
    c().performBlackOutNow();
    c().wakeNowFromSettings();
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_FALSE(state().pendingModeRestoration);
    EXPECT_TRUE(logged("dismissed (wake now (Settings))"));
    EXPECT_NEAR(c().secondsSinceInput(), 0, 1e-6);
}

} // namespace
} // anonymous namespace
} // namespace nokto
