// Dictation while black, in the program composed on the simulated desktop, in virtual time: the microphone
// account of the main tick, the start grace and the window microphone use keeps lit.
#include "activity/ActivityMonitoring.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"

#include "support/AdvanceInStrides.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nokto {
namespace {
namespace dictation_test {

class DictationInProgram : public ::testing::Test {
public:
    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        set("onboarded", Value(true));
        set("wakeEffect", Value("instant"));
        desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    }
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }

    void launch() {
        program = composeProgram(desk.platform());
        program->launch();
        c().activity().activateAudio();
        advance(0.01);
    }
    Controller& c() { return program->controller(); }
    const ActivityState& account() { return dynamic_cast<ActivityMonitoring&>(c().activity()).state(); }
    void set(const std::string& key, Value v) { desk.defaults().set(key, std::move(v)); }
    void advance(double seconds) { desk.runLoop().advanceBy(seconds); }

    // A regular app with a window; its process records from the microphone when `recording`.
    std::uint32_t startApp(pid_t pid, const std::string& name, const Rect& screenRect) {
        desk.processes().start({pid, 1, "/usr/bin/" + name, "", 1000, 0});
        desk.addApp(RunningApp{pid, "org.test." + name, name, "/usr/bin/" + name, 0, ActivationPolicy::regular});
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = name;
        spec.bounds = toWindowServer(screenRect, 800);
        return desk.addWindow(spec);
    }
    void microphone(pid_t pid, bool recording, bool playing = false) { desk.audio().setStream(pid, playing, recording); }

    long logCount(const std::string& prefix) const { return test::logLinesStartingWith(prefix); }

    SimDesktop desk;
    std::unique_ptr<Program> program;
};

// A call app that keeps the microphone open past the limit no longer counts as dictating: logged once, and
// the dictation window closes 30 s after the last poll that counted.
TEST_F(DictationInProgram, AMicrophoneHeldOpenPastTheLimitStopsCountingOnce) {
    launch();
    startApp(300, "zoom", {0, 0, 400, 300});
    microphone(300, true);
    advance(180.4);
    EXPECT_FALSE(account().micHeldOpen) << "3 min are still dictation";
    advance(3);
    ASSERT_TRUE(account().micHeldOpen);
    const WallTime lastCounted = account().lastMicUse;
    EXPECT_GT(lastCounted + 180, *account().micSince + 179.4);
    advance(18);
    EXPECT_EQ(account().lastMicUse, lastCounted) << "frozen once held open";
    EXPECT_EQ(logCount("mic open over 3 min without a break ([\"zoom\"]): not counted as dictation"), 1);
    desk.runLoop().advanceBy(lastCounted + 29.9 - desk.runLoop().now());
    EXPECT_TRUE(c().dictationLitSeconds());
    advance(0.2);
    EXPECT_FALSE(c().dictationLitSeconds());

    microphone(300, false);
    advance(1);
    EXPECT_FALSE(account().micHeldOpen);
    EXPECT_EQ(logCount("mic: dictation counted again"), 1);
}

// "dictationMaxMinutes" is pulled into 0.5 to 60 minutes.
TEST_F(DictationInProgram, TheHeldOpenLimitIsPulledIntoItsRange) {
    struct Case {
        double stored;
        double limitSeconds;
        pid_t pid;
    };
    for (const Case& k : {Case{0.1, 30, 301}, Case{1000, 3600, 302}, Case{2, 120, 303}}) {
        SCOPED_TRACE(k.stored);
        set("dictationMaxMinutes", Value(k.stored));
        launch();
        startApp(k.pid, "recorder", {0, 0, 400, 300});
        microphone(k.pid, true);
        // Up to an hour of an open microphone. The first poll starts the count and the last seconds before the
        // limit run tick by tick; in between one tick a second is enough (the count is of time, and the
        // microphone, polled every tenth tick, stays open).
        advance(1);
        test::advanceInStrides(desk.runLoop(), k.limitSeconds - 12, 1);
        advance(10);
        EXPECT_FALSE(account().micHeldOpen);
        advance(3);
        EXPECT_TRUE(account().micHeldOpen);
        microphone(k.pid, false);
        advance(1);
        program.reset();
        desk.quitApp(k.pid);
    }
}

// A break of one poll with nobody on the microphone starts the count again.
TEST_F(DictationInProgram, AOnePollBreakRestartsTheCount) {
    launch();
    startApp(300, "recorder", {0, 0, 400, 300});
    microphone(300, true);
    advance(150);
    microphone(300, false);
    advance(0.6);
    EXPECT_FALSE(account().micSince.has_value());
    microphone(300, true);
    advance(100);
    EXPECT_FALSE(account().micHeldOpen) << "250 s in all, but only 100 s without a break";
    EXPECT_EQ(logCount("mic open over "), 0);
}

// Taking the microphone while black holds off waking for 1.5 s, unless the use is no dictation or a focus
// mode's exits are live.
TEST_F(DictationInProgram, TakingTheMicrophoneWhileBlackStartsAGrace) {
    launch();
    startApp(300, "dictation", {0, 0, 400, 300});
    c().performBlackOutNow();
    advance(3);
    ASSERT_TRUE(c().isBlackShown());
    microphone(300, true);
    advance(0.55);
    const Seconds taken = desk.runLoop().uptime();
    EXPECT_GE(c().blackout.graceUntil, taken - 0.55 + 1.5);
    EXPECT_LE(c().blackout.graceUntil, taken + 1.5);

    // Pressing a key during the grace leaves the black up; after it, a key wakes.
    desk.pressKey(0);
    advance(0.3);
    EXPECT_TRUE(c().isBlackShown());
    advance(2);
    desk.pressKey(0);
    advance(0.5);
    EXPECT_FALSE(c().isBlackShown());
}

TEST_F(DictationInProgram, NoGraceWhenDictationIsNotKeptLit) {
    set("keepActiveWhileDictating", Value(false));
    launch();
    startApp(300, "dictation", {0, 0, 400, 300});
    c().performBlackOutNow();
    advance(3);
    const WallTime before = c().blackout.graceUntil;
    microphone(300, true);
    advance(0.6);
    EXPECT_EQ(c().blackout.graceUntil, before);
}

// The window of the app dictating is lit while black and goes dark once dictation is over; a call (an app
// that records and plays) is not kept lit while "keepCallsLit" is off.
TEST_F(DictationInProgram, TheDictatingWindowIsLitUntilDictationEnds) {
    set("dictationLitSeconds", Value(5));
    launch();
    startApp(300, "Notes", {100, 100, 400, 300});
    c().performBlackOutNow();
    advance(3);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_TRUE(desk.isBlackAt({200, 250}));

    microphone(300, true);
    advance(2);
    ASSERT_TRUE(c().lighting.active.has_value());
    EXPECT_EQ(c().lighting.active->pid, 300);
    EXPECT_EQ(logCount("dictating: also lighting Notes"), 1);
    EXPECT_FALSE(desk.isBlackAt({200, 250}));

    microphone(300, false);
    advance(8);
    EXPECT_FALSE(c().lighting.active.has_value());
    EXPECT_EQ(logCount("dictation over: Notes goes black"), 1);
}

TEST_F(DictationInProgram, ACallIsNotADictation) {
    launch();
    startApp(300, "Meet", {100, 100, 400, 300});
    microphone(300, true, true);
    advance(2);
    c().performBlackOutNow();
    advance(3);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_FALSE(c().lighting.active.has_value());
    set("keepCallsLit", Value(true));
    advance(2);
    EXPECT_TRUE(c().lighting.active.has_value());
}

// While a focus mode's exits are live, dictation keeps its window only 1.5 s after the last poll that saw it.
TEST_F(DictationInProgram, LiveFocusExitsShortenTheDictationWindow) {
    set("spotlight", Value(true));
    launch();
    startApp(300, "dictation", {0, 0, 400, 300});
    advance(1.1);
    ASSERT_TRUE(c().focusExitsLive());
    microphone(300, true);
    advance(3);
    microphone(300, false);
    advance(1);
    const WallTime last = account().lastMicUse;
    ASSERT_GT(last, desk.runLoop().now() - 2);
    desk.runLoop().advanceBy(last + 1.4 - desk.runLoop().now());
    EXPECT_TRUE(c().dictationLitSeconds());
    advance(0.2);
    EXPECT_FALSE(c().dictationLitSeconds());
}

// Dictation moving to another app's window: that window is lit and the first goes dark, with no line.
TEST_F(DictationInProgram, DictationMovingToAnotherWindow) {
    launch();
    startApp(300, "Notes", {100, 100, 300, 200});
    startApp(301, "Mail", {500, 400, 300, 200});
    c().performBlackOutNow();
    advance(3);
    microphone(300, true);
    advance(2);
    ASSERT_TRUE(c().lighting.active);
    EXPECT_EQ(c().lighting.active->pid, 300);
    microphone(300, false);
    microphone(301, true);
    advance(2);
    ASSERT_TRUE(c().lighting.active);
    EXPECT_EQ(c().lighting.active->pid, 301);
    EXPECT_EQ(logCount("dictating: also lighting "), 1);
    EXPECT_EQ(logCount("dictation over: "), 0);
    EXPECT_TRUE(desk.isBlackAt({200, 200})) << "the first window went dark";
    EXPECT_FALSE(desk.isBlackAt({600, 500}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
