// The main tick while nothing is black, in the program composed on the simulated desktop, in virtual time:
// it sleeps over the quarter-second steps with nothing due, and still starts the automatic black-out at its
// step, puts it off for input, follows a microphone, the active window and the accessibility switch, and
// watches an agent's chat every step.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace waiting_tick_test {

class WaitingTickTest : public ::testing::Test {
public:
    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        set("onboarded", Value(true));
        set("wakeEffect", Value("instant"));
        desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
        program = composeProgram(desk.platform());
        program->launch();
        advance(5); // past the launch's own delayed work
    }
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }

    Controller& c() { return program->controller(); }
    void set(const std::string& key, Value v) { desk.defaults().set(key, std::move(v)); }
    void advance(Seconds seconds) { desk.runLoop().advanceBy(seconds); }
    Seconds uptime() { return desk.runLoop().uptime(); }
    std::uint64_t wakeUps() { return desk.runLoop().wakeUps(); }

    void toWholeSecond() {
        while (c().scene.tick % 20 != 0)
            advance(0.25);
    }
    // Steps the virtual time in hundredths until the black shows; its uptime then.
    Seconds uptimeWhenBlack(Seconds within) {
        const Seconds end = uptime() + within;
        while (!c().isBlackShown() && uptime() < end)
            advance(0.01);
        return uptime();
    }

    SimDesktop desk;
    std::unique_ptr<Program> program;
};

// Untouched, with nothing playing, nothing pinned and the idle delay far off, on a desktop whose sound
// server is gone (so the audio watcher rests too), the waiting tick sleeps: a minute brings at most the one
// look it takes after a minute, and with it at most one reading of the window list. A notice (a setting)
// brings the next step, with every step slept through counted, and a display lock taken meanwhile is found
// by the next media pass.
TEST_F(WaitingTickTest, UntouchedTheWaitingTickSleepsAndReadsNoScene) {
    set("idleSeconds", Value(7200));
    desk.audio().stopServer();
    toWholeSecond();
    advance(3);
    const long tick = c().scene.tick;
    const std::uint64_t before = wakeUps();
    const std::size_t reads = desk.windows().windowListReads();
    advance(60);
    EXPECT_LE(wakeUps() - before, 1u);
    EXPECT_LE(desk.windows().windowListReads() - reads, 1u);

    set("workFocusShade", Value(0.4));
    advance(0.25);
    // Counted from the last step before the minute, which ran at most 3 s before it began.
    EXPECT_GE(c().scene.tick - tick, 60 * 20) << "the steps slept through are counted";
    EXPECT_LE(c().scene.tick - tick, 63.25 * 20);
    EXPECT_FALSE(c().isBlackShown());

    desk.addApp(
        RunningApp{320, "io.example.player", "Player", "/usr/bin/player", 0, ActivationPolicy::regular});
    desk.power().setLocks({DisplayIdleLock{320, "PreventUserIdleDisplaySleep", Value(), "video playing"}});
    advance(2.5);
    EXPECT_EQ(c().lighting.mediaNow.appPIDs.count(320), 1u) << "the next media pass found it";
}

// The automatic black-out comes at the first step at or after the idle delay, as it did at four steps a
// second; input in between puts it off by a whole delay again.
TEST_F(WaitingTickTest, TheAutomaticBlackOutComesAtItsStepAndInputPutsItOff) {
    set("idleSeconds", Value(6));
    desk.movePointer({300, 300});
    const Seconds input = uptime();
    advance(4);
    desk.pressKey(0);
    const Seconds key = uptime();
    advance(3);
    ASSERT_FALSE(c().isBlackShown()) << "the key put the black-out off";
    const Seconds black = uptimeWhenBlack(10);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_GE(black, key + 6);
    EXPECT_LE(black, key + 6 + 0.25 + 0.03) << "the step that met the delay, not a later one";
    EXPECT_GT(black, input + 6 + 1);
}

// A microphone taken while the tick sleeps is found at the step after its reading arrives, and a microphone
// in use is polled on its half seconds.
TEST_F(WaitingTickTest, AMicrophoneIsFollowedWhileTheTickSleeps) {
    desk.processes().start({300, 1, "/usr/bin/recorder", "", 1000, 0});
    desk.addApp(RunningApp{300, "recorder", "recorder", "/usr/bin/recorder", 0, ActivationPolicy::regular});
    toWholeSecond();
    advance(0.3);
    desk.audio().setStream(300, false, true);
    advance(2.6); // the watcher's next reading, then the next microphone step
    ASSERT_TRUE(c().activity().micInUse());
    const std::uint64_t before = wakeUps();
    advance(2);
    // Polled on every half second: the last poll lies less than a step past the last half second.
    EXPECT_LT(desk.runLoop().now() - c().activity().micAccount().lastMicUse, 0.8);
    EXPECT_GE(wakeUps() - before, 4u);

    desk.audio().setStream(300, false, false);
    advance(3);
    EXPECT_FALSE(c().activity().micInUse());
}

// The whole seconds' work comes back with what it follows: an app brought forward has its window tracked, and
// the accessibility switched off shows on the status icon, at the next whole second.
TEST_F(WaitingTickTest, TheWholeSecondsFollowTheAppInFrontAndTheAccessibilitySwitch) {
    set("spotlight", Value(true)); // reads other apps' elements: the status icon shows the switch
    desk.processes().start({310, 1, "/usr/bin/editor", "", 1000, 0});
    desk.addApp(RunningApp{310, "org.example.editor", "Editor", "/usr/bin/editor", 0, ActivationPolicy::regular});
    SimWindowSpec spec;
    spec.pid = 310;
    spec.owner = "Editor";
    spec.bounds = toWindowServer({100, 100, 400, 300}, 800);
    const std::uint32_t window = desk.addWindow(spec);
    advance(3);
    toWholeSecond();
    advance(0.3);
    desk.activateApp(310);
    advance(1);
    EXPECT_EQ(c().keep.lastActiveWindow, window);

    const std::string icon = desk.statusBarItem().imageDescription();
    desk.accessibility().setEnabled(false);
    advance(1);
    EXPECT_NE(desk.statusBarItem().imageDescription(), icon);
}

// While an agent's chat is waited for, the check runs every step: working in the agent app ends the wait at
// the next quarter second.
TEST_F(WaitingTickTest, AnAgentsChatIsWatchedEveryStep) {
    set("agentMode", Value(true));
    desk.addApp({94, "com.anthropic.claudefordesktop", "Claude", "", 0, ActivationPolicy::regular});
    desk.activateApp(94);
    toWholeSecond();
    advance(0.3);
    desk.notifications().post("local.umbrafold.claude", "");
    advance(1.1);
    ASSERT_FALSE(test::logLinesStartingWith("Claude seen"));
    desk.pressKey(0);
    advance(0.26);
    EXPECT_EQ(test::logLinesStartingWith("Claude seen"), 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
