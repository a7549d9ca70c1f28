/*
 * Checks when a black-out comes up, what it keeps lit, what it logs and what happens to a saved
 * Work Focus when it is skipped or fails. The tests arrange windows, media activity and settings
 * on a simulated desktop, then either call the controller through c() or let idle time pass with
 * advance(). They judge the outcome by state(), the log and the painted desktop.
 * performBlackOutNow() is skipped within a second of the last wake, so a test that wants another
 * black from it must advance the clock first.
 */
#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace black_out_test {

using BlackOutTest = BlackoutFixture;

TEST_F(BlackOutTest, ManualBlackOutCoversTheScreenAndLogs) {
    // Nothing marks this window as playing media or recording, so it is not kept and the log says
    // so.
    const std::uint32_t window = addWindow({100, 100, 300, 200});
    (void)window;
    c().performBlackOutNow();
    advance(1); // the going-dark fade
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_TRUE(desk.isBlackAt({200, 200}));
    EXPECT_TRUE(desk.isBlackAt({900, 700}));
    EXPECT_EQ(lastLog("black out ("), "black out (manual); kept: nothing [none]");
    EXPECT_EQ(state().session, 1);
}

// The grace follows the effect's length only up to a point: 0.4 s gives 1.2 s, but 10 s gives just
// 2.0 s. Black out now gets 1.5 s with the same 0.4 s effect.
TEST_F(BlackOutTest, GraceAfterTheBlackGoesUp) {
    struct Case {
        const char* name;
        double effectSeconds;
        bool viaCommand;
        double grace;
    };
    for (const Case& k : {Case{"fade 0.4 s, manual", 0.4, false, 1.2}, Case{"long effect, manual", 10, false, 2.0},
                          Case{"black out now", 0.4, true, 1.5}}) {
        SCOPED_TRACE(k.name);
        // The black of the case before is still up here. It is taken down without a fade, and the
        // two seconds that follow keep the next black-out from being skipped.
        if (c().isBlackShown())
            c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
        advance(2);
        set("effectSeconds", k.effectSeconds);
        // The clock stands still between this reading and the black-out, so the difference below
        // is the grace itself.
        const Seconds start = uptime();
        if (k.viaCommand)
            c().performBlackOutNow();
        else
            c().blackOut(true);
        ASSERT_TRUE(c().isBlackShown());
        EXPECT_NEAR(state().graceUntil - start, k.grace, 1e-6);
    }
}

TEST_F(BlackOutTest, InputIsFollowedCloselyOnlyWhileTheBlackStepsFast) {
    const SimInput& input = desk.input();
    advance(1);
    EXPECT_EQ(input.inputFollowing(), InputFollowing::loosely) << "waiting";
    c().performBlackOutNow();
    EXPECT_EQ(input.inputFollowing(), InputFollowing::closely) << "black shown";
    // Changing the flag alone switches nothing; the controller takes it up as time advances, which
    // is why a short advance comes before each check.
    state().displaysAsleep = true;
    advance(0.1);
    EXPECT_EQ(input.inputFollowing(), InputFollowing::loosely) << "displays asleep";
    state().displaysAsleep = false;
    advance(0.3);
    EXPECT_EQ(input.inputFollowing(), InputFollowing::closely) << "displays awake again";
    // With the 0.4 s before, 2.4 s have passed since the black went up, more than the 1.5 s grace
    // of black out now, so the pointer move wakes.
    advance(2); // past the grace
    desk.movePointer({500, 400});
    advance(0.3);
    ASSERT_FALSE(c().isBlackShown());
    EXPECT_EQ(input.inputFollowing(), InputFollowing::loosely) << "woken";
}

TEST_F(BlackOutTest, AutomaticBlackOutAfterTheIdleDelay) {
    set("idleSeconds", 5);
    // Four seconds are short of the delay of five; the next 1.5 s bring the total to 5.5.
    advance(4);
    EXPECT_FALSE(c().isBlackShown());
    advance(1.5);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_EQ(lastLog("black out ("), "black out (idle); kept: nothing [none]");
    // An idle black-out sets no grace, unlike a manual one.
    EXPECT_EQ(state().graceUntil, distantPast);
}

TEST_F(BlackOutTest, AutomaticBlackOutWaitsForLockModalAndSettingsButManualDoesNot) {
    struct Case {
        const char* name;
        bool locked, asleep, settingsShown;
    };
    // Each case sets one blocker alone, so a failure names the condition that was not respected.
    for (const Case& k : {Case{"locked", true, false, false}, Case{"asleep", false, true, false},
                          Case{"settings", false, false, true}}) {
        SCOPED_TRACE(k.name);
        state().screenLocked = k.locked;
        state().displaysAsleep = k.asleep;
        windows.settingsShown = k.settingsShown;
        c().withWindowScene([&] { c().blackOut(false); });
        EXPECT_FALSE(c().isBlackShown());
        // The blocker is still set; only the argument differs, true standing for a manual request.
        c().withWindowScene([&] { c().blackOut(true); });
        EXPECT_TRUE(c().isBlackShown());
        c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
        // The cases share one controller, so a flag left set would block the next case for the
        // wrong reason.
        state().screenLocked = state().displaysAsleep = windows.settingsShown = false;
    }
}

TEST_F(BlackOutTest, NoCoveredScreenDoesNothingAndLogsNothing) {
    set("monitorsOff", Value("displayUUID:uuid-main"));
    // The log is emptied first, so that a line from the setup cannot count as a match.
    clearLog();
    c().performBlackOutNow();
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_FALSE(logged("black out"));
}

TEST_F(BlackOutTest, DimLevelIsLogged) {
    set("workFocusShade", 0.75);
    // A shade of 0.75 is logged as a whole percentage. The dim part is absent from the lines
    // expected in the tests that set no shade.
    c().performBlackOutNow();
    EXPECT_EQ(lastLog("black out ("), "black out (manual), dim 75%; kept: nothing [none]");
}

TEST_F(BlackOutTest, KeptWindowIsLoggedWithItsSize) {
    // The fractions are cut off in the log, not rounded: 1280.7 x 720.2 appears as 1280x720.
    addWindow({0, 79.8, 1280.7, 720.2}, 70, "Browser");
    activity.media.appPIDs = {70};
    activity.media.reasons[70] = "browser audio";
    addWindow({600, 600, 200, 150}, 80, "Notes");
    // A recording app's window is lit only during dictation, so the log names it apart from the
    // kept one.
    activity.recorders = {80};
    set("idleSeconds", 2);
    // The microphone use is dated two seconds ahead, about when the idle delay runs out, so that
    // it is recent when the black-out looks at it.
    activity.mic.lastMicUse = now() + 2;
    advance(3);
    EXPECT_EQ(lastLog("black out ("),
              "black out (idle); kept: Browser 1280x720 [media (browser audio)]; also lit while dictating: Notes");
}

TEST_F(BlackOutTest, KeptBrowserWindowWaitsForItsVideoUnlessItIsThePreferredOne) {
    const std::uint32_t browser = addWindow({0, 80, 1280, 720}, 70, "Browser");
    desk.addApp({70, "org.mozilla.firefox", "Browser", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    activity.media.appPIDs = {70};
    activity.media.reasons[70] = "browser audio";
    c().lighting.mediaNow = activity.media;
    // The kept window is the browser's in every case; what varies is whether it waits for its
    // video. It does so only with accessibility on and when it is not the preferred window of its
    // app.
    struct Case {
        const char* name;
        std::optional<std::uint32_t> preferred;
        bool accessibilityOn;
        std::optional<std::uint32_t> pending;
    };
    // With the desktop's accessibility off no video can be looked for: the window is lit whole at once.
    for (const Case& k : {Case{"another preferred window", browser + 100, true, browser},
                          Case{"no preferred window", std::nullopt, true, browser},
                          Case{"the preferred window", browser, true, std::nullopt},
                          Case{"accessibility off", browser + 100, false, std::nullopt},
                          Case{"accessibility off, no preferred window", std::nullopt, false, std::nullopt}}) {
        SCOPED_TRACE(k.name);
        desk.accessibility().setEnabled(k.accessibilityOn);
        c().lighting.preferredMediaWindowByPID.clear();
        if (k.preferred)
            c().lighting.preferredMediaWindowByPID[70] = *k.preferred;
        advance(2);
        c().performBlackOutNow();
        // The next line reads through this optional, so the case must stop here if nothing was
        // kept.
        ASSERT_TRUE(c().lighting.kept);
        EXPECT_EQ(c().lighting.kept->id, browser);
        EXPECT_EQ(c().lighting.keptPendingVideoID, k.pending);
        EXPECT_EQ(c().isLit(browser), !k.pending) << "a window whose video is still looked for waits dark";
        c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    }
}

// The video found in the last black-out's kept window never carries over to the next black-out's.
TEST_F(BlackOutTest, TheLastBlackOutsVideoIsForgotten) {
    addWindow({0, 440, 640, 360}, 70, "Player");
    const std::uint32_t browser = addWindow({0, 80, 1280, 720}, 80, "Browser");
    activity.media.appPIDs = {70};
    c().performBlackOutNow();
    // A found video is planted by hand, so there is something to forget without running a search.
    c().lighting.video = VideoFinder::Found{{10, 10, 320, 180}, {10, 10, 320, 180}, "video"};
    advance(2);
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    advance(2);
    // The media moves from the player to the browser, so the second black-out keeps another
    // window, to which the planted video would not belong.
    activity.media.appPIDs = {80};
    c().performBlackOutNow();
    ASSERT_TRUE(c().isBlackShown());
    ASSERT_TRUE(c().lighting.kept);
    EXPECT_EQ(c().lighting.kept->id, browser);
    EXPECT_FALSE(c().lighting.video.has_value());
}

// A black taken down elsewhere (the watchdog, while this thread was stuck) is heard of late; the second in
// which a black-out is skipped counts from when the black really went, so a black-out asked for while the
// thread was stuck is carried out once that second has passed.
TEST_F(BlackOutTest, ABlackTakenDownElsewhereCountsFromWhenItWent) {
    // The limit is one second since the black went: 0 and 0.8 are still under it and the request
    // is skipped, 1.2 is over it and the black comes up.
    const struct {
        Seconds wentAgo;
        bool blackOutShows;
    } cases[] = {{0, false}, {0.8, false}, {1.2, true}};
    for (const auto& step : cases) {
        SCOPED_TRACE(step.wentAgo);
        advance(2);
        c().performBlackOutNow();
        ASSERT_TRUE(c().isBlackShown());
        // The black stays up longer than the largest wentAgo, 1.2 s, so the moment it is said to
        // have gone falls after it appeared.
        advance(2);
        c().blackTakenDownElsewhere("watchdog", step.wentAgo);
        EXPECT_FALSE(c().isBlackShown());
        c().performBlackOutNow();
        EXPECT_EQ(c().isBlackShown(), step.blackOutShows);
        if (c().isBlackShown())
            c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    }
}

TEST_F(BlackOutTest, BlackOutNowUnderOneSecondAfterAWakeIsSkipped) {
    c().performBlackOutNow();
    c().dismiss("test");
    // Set after the wake, as a Work Focus still waiting to be restored; the skipped call must
    // leave both this flag and the setting alone.
    state().pendingModeRestoration = true;
    set("workFocusActive", true);
    advance(0.5);
    c().performBlackOutNow();
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("black out now: skipped, under 1 s after the last wake"));
    EXPECT_TRUE(state().pendingModeRestoration);
    EXPECT_EQ(desk.defaults().value("workFocusActive").asBool(), true);
}

// "Black out now" gives a saved Work Focus up only for a black that actually comes up.
TEST_F(BlackOutTest, BlackOutNowKeepsTheSavedWorkFocusWhenTheBlackFails) {
    state().pendingModeRestoration = true;
    set("workFocusActive", true);
    // Without a window list the black cannot be put up, and with the failure left on, nothing that
    // is tried during the next second succeeds either.
    desk.windows().setWindowListFails(true);
    c().performBlackOutNow();
    advance(1);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(state().pendingModeRestoration);
    EXPECT_EQ(desk.defaults().value("workFocusActive").asBool(), true);

    // A read that succeeds on retry shows the black, and then the saved Work Focus gives way.
    desk.windows().setWindowListFails(false);
    advance(61);
    desk.windows().setWindowListFails(true);
    c().performBlackOutNow();
    // The call has already met the failing read, and the list works again before the clock moves,
    // so it is the retry within the next 0.06 s that brings the black up.
    desk.windows().setWindowListFails(false);
    advance(0.06);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_FALSE(state().pendingModeRestoration);
    EXPECT_EQ(desk.defaults().value("workFocusActive").asBool(), false);
}

} // namespace
} // anonymous namespace
} // namespace nokto
