/*
 * Runs the guided tour, the blackout demo and the hero's pause and resume through the composed
 * program. A test calls the same free functions as the buttons, such as tourNext, skipTour and
 * heroMainAction, lets virtual time pass, then compares the settings model, the stored defaults,
 * the log and whether black is shown. The tour's step and page live in the model, while the fact
 * that it was finished or skipped lives in the defaults as onboarded. Most tour tests begin with
 * startFresh, since a value left there would hide a missing write.
 */
#include "hub/ProgramWindowsFixture.h"
#include "common/SettingsTable.h"
#include "settings/GuidedTour.h"
#include "settings/HeroActions.h"
#include "settings/HeroTexts.h"
#include "settings/ProgramAppWindows.h"

#include <ctime>

namespace nokto {
namespace {
namespace guided_tour_in_program_test {

// The guided tour and the hero's actions as the program composes them, on the simulated desktop in virtual
// time: the bubble's moves, the ways the tour ends, the blackout demo and the Pause menu.
class GuidedTourInProgramTest : public ProgramWindowsFixture {
protected:
    void SetUp() override {
        ProgramWindowsFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the lines below would use a program that was never fully built.
        if (HasFatalFailure())
            return;
        // Opened without naming a page. The pause after it gives the window time to come up before
        // a test acts on it.
        c().appWindows().openSettingsWindow(std::nullopt);
        loop().advanceBy(0.3);
    }
    SettingsModel& model() { return windows->settingsModel(); }
    Defaults& defaults() { return desk.defaults(); }
    bool onboarded() { return settings::onboarded.read(defaults()); }
    // Removes onboarded first, so that a later true can only come from the tour under test. The
    // short advance runs what the start has queued.
    void startFresh() {
        desk.defaults().remove("onboarded");
        model().startTour(GuidedTourStep::screens);
        loop().advanceBy(0.01);
    }
    // One press of Next with the work it queues. On the last step it acts as Done, and without a
    // tour it does nothing.
    void next() {
        tourNext(model(), defaults());
        loop().advanceBy(0.01);
    }
    // Local wall time of a day in 2026 at hh:mm.
    static WallTime localTime(int day, int hour, int minute) {
        // Zeroed first because mktime reads other fields too, such as the seconds. Years count
        // from 1900 and months from 0, so 2 is March.
        std::tm tm{};
        tm.tm_year = 2026 - 1900;
        tm.tm_mon = 2;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        // Leaves it to the C library to decide whether summer time applies, so the expected times
        // hold in whichever zone the test runs.
        tm.tm_isdst = -1;
        return WallTime(std::mktime(&tm));
    }
};

TEST_F(GuidedTourInProgramTest, NextWalksEveryPageAndDoneEndsOnHomeWithOnboardedWritten) {
    startFresh();
    // Indexed by the step's number, so a new step needs its page at the same place here. Several
    // steps share a page, which is why step and page are checked separately.
    const Page pages[] = {Page::home, Page::home, Page::home, Page::work, Page::follow,
                          Page::custom, Page::lit, Page::more, Page::more, Page::home};
    for (int raw = 0; raw < tourStepCount; ++raw) {
        SCOPED_TRACE(raw);
        EXPECT_TRUE(model().tutorialActive);
        EXPECT_EQ(int(model().tutorialStep), raw);
        EXPECT_EQ(model().page(), pages[raw]);
        // Checked before each Next, the last step included: reaching the final page is not enough,
        // Done has to be pressed.
        EXPECT_FALSE(onboarded());
        next();
    }
    EXPECT_FALSE(model().tutorialActive) << "Next on the last step is Done";
    EXPECT_EQ(model().page(), Page::home);
    EXPECT_TRUE(onboarded());
}

TEST_F(GuidedTourInProgramTest, BackAndSkip) {
    startFresh();
    tourBack(model());
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::screens) << "Back on the first step does nothing";
    // Three moves lead from step 0 to step 3, the first one away from Home. Back must then change
    // the page as well as the step.
    next();
    next();
    next();
    EXPECT_EQ(model().page(), Page::work);
    tourBack(model());
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::away);
    EXPECT_EQ(model().page(), Page::home);

    // Jumps straight to a step on another page, so that the return to Home is the work of
    // skipTour.
    model().setTutorialStep(GuidedTourStep::custom);
    skipTour(model(), defaults());
    EXPECT_FALSE(model().tutorialActive);
    EXPECT_EQ(model().page(), Page::home);
    EXPECT_TRUE(onboarded());

    // Skip on the first step ends the tour the same way; moves without a tour do nothing.
    startFresh();
    skipTour(model(), defaults());
    EXPECT_TRUE(onboarded());
    next();
    tourBack(model());
    EXPECT_FALSE(model().tutorialActive);
    EXPECT_EQ(model().page(), Page::home);
}

TEST_F(GuidedTourInProgramTest, ASidebarChoiceEndsTheTourWithoutOnboardedAndOnboardingRestartsIt) {
    startFresh();
    next();
    // Choosing a page by hand leaves the tour there and then. It does not count as finishing, so
    // onboarded stays unset.
    model().setPage(Page::alerts);
    EXPECT_FALSE(model().tutorialActive);
    EXPECT_EQ(model().page(), Page::alerts);
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::blackout) << "the step keeps its value";
    EXPECT_FALSE(onboarded());

    model().startTour(GuidedTourStep::screens);
    model().setTutorialStep(GuidedTourStep::center);
    // Onboarding is not shown as a page of its own: asking for it restarts the tour at the first
    // step on Home, even from the middle of a running tour.
    model().setPage(Page::onboarding);
    EXPECT_TRUE(model().tutorialActive);
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::screens);
    EXPECT_EQ(model().page(), Page::home);
    skipTour(model(), defaults());
}

TEST_F(GuidedTourInProgramTest, TheDemoWithoutAScreenOnlySaysSo) {
    startFresh();
    next();
    // The orb starts the demo only on this step, so a wrong step would make the checks below
    // meaningless.
    ASSERT_TRUE(tourStandsOn(model(), GuidedTourStep::blackout));
    set("monitorsOff", Value(std::string("displayUUID:uuid-main")));
    loop().advanceBy(0.01);
    heroMainAction(model());
    loop().advanceBy(0.5);
    // No black, no running state and no timer to wait for: the message is the only trace of the
    // attempt.
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_FALSE(model().tutorialDemoRunning);
    EXPECT_EQ(model().tutorialDemoMessage, "Choose at least one screen, then try again.");
    skipTour(model(), defaults());
}

TEST_F(GuidedTourInProgramTest, TheOrbRunsTheDemoWhichReturnsAfterEightSeconds) {
    startFresh();
    next();
    // Time for the hero to become ready; TheHeroActsByItsState waits as long before it asserts
    // that state.
    loop().advanceBy(2);
    heroMainAction(model());
    loop().advanceBy(1);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_TRUE(model().tutorialDemoRunning);
    EXPECT_EQ(model().tutorialDemoMessage, "Starting your demo. Automatic return in 8 seconds.");
    // Together with the second above this is 8.2 s after the start, just past the promised 8.
    loop().advanceBy(7.2);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_FALSE(model().tutorialDemoRunning);
    EXPECT_EQ(model().tutorialDemoMessage, "Your screens are back. Blackout demo complete.");
    // The log line tells the demo's own return from other ways of lifting the black.
    EXPECT_TRUE(logged("dismissed (tutorial demo return)"));
    skipTour(model(), defaults());
}

TEST_F(GuidedTourInProgramTest, NextDuringTheDemoLiftsTheBlackAndEmptiesTheResult) {
    startFresh();
    next();
    loop().advanceBy(2);
    blackOutNowFromHero(model());
    loop().advanceBy(1);
    ASSERT_TRUE(c().isBlackShown());
    // Leaving the step ends the demo. Only about 2 s have passed since its start, so the timed
    // return cannot be what lifts the black.
    next();
    loop().advanceBy(1);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_FALSE(model().tutorialDemoRunning);
    EXPECT_TRUE(logged("dismissed (tutorial demo return)"));
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::away);
    EXPECT_EQ(model().tutorialDemoMessage, "") << "a demo result is only seen on its own step";
    skipTour(model(), defaults());
}

TEST_F(GuidedTourInProgramTest, PausingFromTheHeroAndResuming) {
    // "For 1 hour" at 23:30 ends the next day, and the subtitle says so.
    loop().setWallClock(localTime(10, 23, 30));
    pauseFromHero(model(), loop(), PauseChoice::oneHour);
    EXPECT_FALSE(settings::enabled.read(defaults()));
    // One hour from 23:30 on the 10th is 00:30 on the 11th, stored as an absolute time and not as
    // a duration.
    EXPECT_DOUBLE_EQ(settings::pausedUntil.read(defaults()), localTime(11, 0, 30));
    EXPECT_EQ(model().hero, HeroState::paused) << "the status sync ran at once";
    // Filled by hand from the model and the defaults, with the simulated clock as now, because
    // "tomorrow" depends on comparing the two dates.
    HeroSubtitleFacts facts;
    facts.hero = model().hero;
    facts.enabled = false;
    facts.pausedUntil = settings::pausedUntil.read(defaults());
    facts.now = loop().now();
    // rfind with position 0 tests for a prefix. The time of day after it is left open.
    EXPECT_EQ(heroSubtitle(facts, "en").rfind("Paused until tomorrow, ", 0), 0u) << heroSubtitle(facts, "en");
    EXPECT_TRUE(logged("paused until "));

    // "Until tomorrow" at 01:00 ends at 06:00 of the next day, not the same morning.
    loop().setWallClock(localTime(12, 1, 0));
    pauseFromHero(model(), loop(), PauseChoice::untilTomorrow);
    // From 01:00 on the 12th this is 29 hours away. Taking the next 06:00 instead would end the
    // pause after five.
    EXPECT_DOUBLE_EQ(settings::pausedUntil.read(defaults()), localTime(13, 6, 0));

    // "Until I resume" keeps no end; the orb then resumes.
    pauseFromHero(model(), loop(), PauseChoice::untilResumed);
    // 0 stands for no planned end, both during an open pause and after resuming; the enabled
    // setting tells the two apart.
    EXPECT_EQ(defaults().value("pausedUntil"), Value(0));
    EXPECT_TRUE(logged("paused until resumed"));
    // The earlier line "paused until resumed" contains the word looked for below, so the log is
    // emptied to keep it from matching.
    clearLog();
    heroMainAction(model());
    EXPECT_EQ(defaults().value("pausedUntil"), Value(0));
    EXPECT_TRUE(settings::enabled.read(defaults()));
    EXPECT_TRUE(logged("resumed"));
    EXPECT_NE(model().hero, HeroState::paused) << "no wait for the once-a-second refresh";
}

TEST_F(GuidedTourInProgramTest, TheHeroActsByItsState) {
    loop().advanceBy(2);
    ASSERT_EQ(model().hero, HeroState::ready);
    heroMainAction(model());
    loop().advanceBy(1);
    EXPECT_TRUE(c().isBlackShown());
    // The hero's state is otherwise refreshed once a second. Synchronising here makes sure the
    // next press sees black and lifts it.
    model().synchronise();
    EXPECT_EQ(model().hero, HeroState::black);
    // The same call as the one that started the black. What it does depends solely on the state
    // the model holds at that moment.
    heroMainAction(model());
    loop().advanceBy(1);
    EXPECT_FALSE(c().isBlackShown());
}

} // namespace
} // anonymous namespace
} // namespace nokto
