// The main tick and the display locks, in the program composed on the simulated desktop, in virtual time.
#include "activity/ActivityMonitoring.h"
#include "activity/StayAwake.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "common/ScreenKeys.h"
#include "settings/AppWindows.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace stay_awake_test {

// The settings window and modal alerts, as a test sets them.
struct TickTestWindows : NoAppWindows {
    // Both flags are read through the overrides below, so a test can raise or clear them after the
    // launch, without composing the program again.
    bool settingsShown = false;
    bool modalShown = false;
    bool settingsVisible() override { return settingsShown; }
    bool modalWindowShown() override { return modalShown; }
};

// Runs the composed program on a simulated desktop whose clock moves just when a test advances the
// run loop, so hours of idling cost no real time.
class MainTickInProgram : public ::testing::Test {
public:
    // Settings are written before launch() so that the program starts with them. With "onboarded"
    // false the launch would open the tour.
    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        set("onboarded", Value(true));
        set("wakeEffect", Value("instant"));
    }
    // The program goes while the log folder is still configured, so what it logs as it ends still
    // has a place. A second call is harmless, as the pointer is then already null.
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }

    // Settings meant for the start have to be set before this call. The hundredth of a second lets
    // work queued by the launch run before a test looks at the result.
    void launch() {
        program = composeProgram(desk.platform(), Providers{.windows = &windows});
        program->launch();
        desk.runLoop().advanceBy(0.01);
    }
    Controller& c() { return program->controller(); }
    void set(const std::string& key, Value v) { desk.defaults().set(key, std::move(v)); }
    void advance(double seconds) { desk.runLoop().advanceBy(seconds); }
    // Duplicates are kept, so comparing with a list of one name also checks that the lock was not
    // taken twice.
    std::vector<std::string> heldNames() {
        std::vector<std::string> names;
        for (const auto& [id, name] : desk.power().held())
            names.push_back(name);
        return names;
    }
    long logCount(const std::string& prefix) const { return test::logLinesStartingWith(prefix); }

    // Members are destroyed in reverse order, so the program goes before the windows and the
    // desktop it points to. mainDisplay is initialized through desk and has to stay after it.
    SimDesktop desk;
    std::uint32_t mainDisplay = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    TickTestWindows windows;
    std::unique_ptr<Program> program;
};

TEST_F(MainTickInProgram, TheAutomaticBlackOutWaitsForTheIdleDelayAndItsGates) {
    struct Case {
        const char* name;
        std::function<void(MainTickInProgram&)> arrange;
        bool blackAfterDelay;
    };
    const std::vector<Case> cases{
        {"plain idle delay", [](MainTickInProgram&) {}, true},
        {"settings window visible", [](MainTickInProgram& t) { t.windows.settingsShown = true; }, false},
        {"a modal window up", [](MainTickInProgram& t) { t.windows.modalShown = true; }, false},
        {"enabled off", [](MainTickInProgram& t) { t.set("enabled", Value(false)); }, false},
        {"every screen excluded",
         [](MainTickInProgram& t) { t.set("monitorsOff", Value(screenKey(t.desk.screens().screens().front()))); }, false},
        {"held off for a minute",
         [](MainTickInProgram& t) { t.c().blackout.holdBlackUntil = t.c().platform().clock.uptime() + 60; }, false},
    };
    // All rounds share one desktop, and with it one settings store, so each round composes a new
    // program and afterwards undoes what its case changed.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        set("idleSeconds", Value(3));
        launch();
        // Arranged after the launch because the last case needs a living controller to set its
        // hold.
        k.arrange(*this);
        // 2.5 s stay under the delay of 3 s. The next 1.5 s bring the total to about 4 s, which
        // leaves the tick a second to notice. The hold of 60 s is then still running.
        advance(2.5);
        EXPECT_FALSE(c().isBlackShown()) << "before the idle delay";
        advance(1.5);
        EXPECT_EQ(c().isBlackShown(), k.blackAfterDelay);
        TearDown();
        // Without these removals "enabled" off and the excluded screen would leak into the next
        // cases and keep them from going black for the wrong reason.
        desk.defaults().remove("enabled");
        desk.defaults().remove("monitorsOff");
        windows = TickTestWindows{};
    }
}

TEST_F(MainTickInProgram, NoAutomaticBlackOutWithinOneSecondOfADismissal) {
    set("idleSeconds", Value(1));
    launch();
    advance(1.5);
    ASSERT_TRUE(c().isBlackShown());
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    // 0.75 s after the dismissal is still inside the protected second. The further 0.5 s make 1.25
    // s, where the idle delay of 1 s may black out again.
    advance(0.75);
    EXPECT_FALSE(c().isBlackShown());
    advance(0.5);
    EXPECT_TRUE(c().isBlackShown());
}

// An idle delay of two hours keeps the automatic black-out away from the whole test.
TEST_F(MainTickInProgram, StayAwakeIsHeldByDefaultAndReleasedOnLockWithItsLine) {
    set("idleSeconds", Value(7200));
    launch();
    EXPECT_EQ(heldNames(), std::vector<std::string>{StayAwake::stayAwakeName});
    EXPECT_EQ(logCount("stay awake: true"), 1);

    desk.workspace().setSessionLocked(true);
    advance(0.1);
    EXPECT_TRUE(heldNames().empty());
    EXPECT_EQ(logCount("stay awake: false; released: screen locked"), 1);
    advance(10);
    EXPECT_EQ(logCount("stay awake: "), 2) << "a pass while locked logs nothing, since nothing is held";

    desk.workspace().setSessionLocked(false);
    // Release is checked 0.1 s after the lock, but taking the lock again is given just over two
    // seconds.
    advance(2.1);
    EXPECT_EQ(heldNames(), std::vector<std::string>{StayAwake::stayAwakeName});
}

// The limit set by "mediaAwakeMinutes" ends the plain stay-awake lock too, with no media playing.
// At 29 minutes it is held; at 31 minutes, past the limit of 30, it is gone.
TEST_F(MainTickInProgram, StayAwakeEndsPastTheAwayLimit) {
    set("idleSeconds", Value(7200));
    set("mediaAwakeMinutes", Value(30));
    launch();
    ASSERT_EQ(heldNames().size(), 1u);
    advance(29 * 60);
    EXPECT_EQ(heldNames().size(), 1u);
    advance(2 * 60);
    EXPECT_TRUE(heldNames().empty());
    EXPECT_EQ(logCount("stay awake: false"), 1);
}

// Paused, nothing is held awake; the line says so without reading as the setting switched off.
TEST_F(MainTickInProgram, PausingReleasesStayAwakeAndSaysTheSettingWaits) {
    set("idleSeconds", Value(7200));
    launch();
    ASSERT_EQ(heldNames().size(), 1u);
    // The first toggle pauses and the second resumes. The "stayAwake" setting is not touched, so
    // the lock comes back by itself.
    c().toggleEnabled();
    advance(3);
    EXPECT_TRUE(heldNames().empty());
    EXPECT_EQ(logCount("stay awake: false; not held while paused"), 1);
    c().toggleEnabled();
    advance(3);
    EXPECT_EQ(heldNames().size(), 1u);
}

// A lock the platform refuses is said once as failing, never reported as held, and taken once it can be.
TEST_F(MainTickInProgram, AFailingLockIsLoggedOnceAndRetriedQuietly) {
    set("idleSeconds", Value(7200));
    // Set before the launch so that the very first attempt already fails.
    desk.power().setHoldFails(true);
    launch();
    // Ten seconds give room for repeated attempts, and the single line shows that these stay
    // silent.
    advance(10);
    EXPECT_TRUE(heldNames().empty());
    EXPECT_EQ(logCount("stay awake: failing"), 1);
    EXPECT_EQ(logCount("stay awake: true"), 0);

    desk.power().setHoldFails(false);
    advance(2.1);
    EXPECT_EQ(heldNames(), std::vector<std::string>{StayAwake::stayAwakeName});
    EXPECT_EQ(logCount("stay awake: true"), 1);
}

// With "stayAwake" off, the one lock that can show up is the media lock.
TEST_F(MainTickInProgram, PlayingMediaKeepsTheScreenOnUntilTheScreenIsLocked) {
    set("idleSeconds", Value(7200));
    set("stayAwake", Value(false));
    launch();
    c().activity().activateAudio();
    // The process, the app and the display lock share pid 100, which is how the lock can be put
    // down to "Player" in the log line.
    desk.processes().start({100, 1, "/usr/bin/mpv", "", 1000, 0});
    desk.addApp(RunningApp{100, "mpv", "Player", "/usr/bin/mpv", 0, ActivationPolicy::regular});
    desk.power().setLocks({DisplayIdleLock{100, "PreventUserIdleDisplaySleep", Value(), "video playing"}});
    advance(2.1);
    EXPECT_EQ(heldNames(), std::vector<std::string>{StayAwake::mediaName});
    EXPECT_EQ(logCount("keep screen on: true (media: Player [video power assertion]; mic: [])"), 1);

    desk.workspace().setSessionLocked(true);
    advance(0.1);
    EXPECT_TRUE(heldNames().empty());
    EXPECT_EQ(logCount("keep screen on: false (media: Player [video power assertion]; mic: []); released: screen locked"), 1);
}

// No app holds a display lock here, so the sound of the browser is the only sign of media. The
// short idle delay brings the black, and with it the unwatched state.
TEST_F(MainTickInProgram, BrowserSoundAloneUnwatchedForAMinuteReleasesTheScreen) {
    set("idleSeconds", Value(1));
    set("stayAwake", Value(false));
    launch();
    c().activity().activateAudio();
    desk.processes().start({200, 1, "/usr/bin/firefox", "", 1000, 0});
    desk.addApp(RunningApp{200, "org.mozilla.firefox", "Firefox", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    desk.audio().setStream(200, true, false);
    advance(2.1);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_EQ(heldNames(), std::vector<std::string>{StayAwake::mediaName});
    // This makes 58.1 s since the sound began, and the next step 64.1 s, so the two checks lie on
    // either side of the 60 s limit while the sound goes on.
    advance(56);
    EXPECT_EQ(heldNames().size(), 1u) << "still within the minute";
    advance(6);
    EXPECT_TRUE(heldNames().empty());
    EXPECT_EQ(logCount("keep screen on: false (media: Firefox [browser audio]; mic: []); not held: sound alone, unwatched 60 s"),
              1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
