#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace still_black_test {

// The black at rest on the launched program: between the quarter seconds a step over a still black reads
// no window scene, and what changes (a window, input, a setting, the lit-window time limit) is still
// followed at the very next step.
class StillBlackTest : public BlackoutFixture {
public:
    // The changes of the table below reach these.
    using BlackoutFixture::c;
    using BlackoutFixture::desk;
    using BlackoutFixture::set;
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    std::uint32_t notes = 0;

    void SetUp() override {
        BlackoutFixture::SetUp();
        set("wakeEffect", "instant");
        desk.addApp({72, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
        set("alwaysLitApps", "org.example.notes");
        for (int i = 0; i < 20; ++i)
            addWindow({double(i * 40), 500, 200, 150});
        SimWindowSpec spec;
        spec.pid = 72;
        spec.owner = "Notes";
        spec.bounds = toWindowServer({600, 100, 300, 300}, 800);
        spec.color = red;
        notes = desk.addWindow(spec);
    }

    void blackOutAndRest() {
        c().performBlackOutNow();
        advance(20); // past every input age the step compares against
        ASSERT_TRUE(c().isBlackShown());
        ASSERT_EQ(desk.colorAt({700, 200}), red) << "the always-lit window";
    }

    // Just past the step after a whole second, between two quarter seconds, where a still step returns at
    // once. The tick may sleep through that step, so the time is advanced to it rather than its count awaited.
    void toTheStepAfterAWholeSecond() {
        while (c().scene.tick % 20 != 0)
            advance(0.05);
        advance(0.05);
    }

    std::size_t listReadsOver(Seconds seconds) {
        const std::size_t before = desk.windows().windowListReads();
        advance(seconds);
        return desk.windows().windowListReads() - before;
    }
};

TEST_F(StillBlackTest, AStillBlackReadsTheSceneOnlyOnTheQuarterSeconds) {
    blackOutAndRest();
    // Twenty steps a second; only the four on the quarter seconds read the list.
    EXPECT_LE(listReadsOver(2.0), 8u);
    EXPECT_EQ(desk.colorAt({700, 200}), red);
    EXPECT_TRUE(desk.isBlackAt({100, 550}));
}

struct StillChange {
    const char* name;
    std::function<void(StillBlackTest&)> change;
    std::function<void(StillBlackTest&)> check;
};

class StillBlackChangeTest : public StillBlackTest, public ::testing::WithParamInterface<StillChange> {};

TEST_P(StillBlackChangeTest, IsFollowedAtTheNextStep) {
    blackOutAndRest();
    toTheStepAfterAWholeSecond();
    GetParam().change(*this);
    advance(0.05);
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StillBlackChangeTest,
    ::testing::Values(
        StillChange{"LitWindowMoved",
                    [](StillBlackTest& t) {
                        t.desk.windows().moveWindow(t.notes, toWindowServer({100, 100, 300, 300}, 800));
                    },
                    [](StillBlackTest& t) {
                        EXPECT_EQ(t.desk.colorAt({200, 200}), StillBlackTest::red);
                        EXPECT_TRUE(t.desk.isBlackAt({850, 350}));
                    }},
        StillChange{"LitWindowClosed", [](StillBlackTest& t) { t.desk.windows().closeWindow(t.notes); },
                    [](StillBlackTest& t) { EXPECT_TRUE(t.desk.isBlackAt({700, 200})); }},
        StillChange{"SettingChanged", [](StillBlackTest& t) { t.set("alwaysLitApps", Value(std::string())); },
                    [](StillBlackTest& t) { EXPECT_TRUE(t.desk.isBlackAt({700, 200})); }},
        StillChange{"Input", [](StillBlackTest& t) { t.desk.movePointer({500, 300}); },
                    [](StillBlackTest& t) { EXPECT_FALSE(t.c().isBlackShown()); }}),
    [](const ::testing::TestParamInfo<StillChange>& info) { return std::string(info.param.name); });

// Asleep, the tick wakes the program only for the steps with work due: the quarter seconds and the step after
// each whole second, five a second where it ran twenty; the steps slept through still count.
TEST_F(StillBlackTest, AStillBlackSleepsBetweenTheStepsWithWorkDue) {
    blackOutAndRest();
    while (c().scene.tick % 20 != 0)
        advance(0.05);
    const long tick = c().scene.tick;
    const std::uint64_t before = desk.runLoop().wakeUps();
    advance(2.0);
    EXPECT_LE(desk.runLoop().wakeUps() - before, 12u);
    EXPECT_EQ(c().scene.tick, tick + 40) << "the step on the second ran, with every step slept through counted";
    EXPECT_EQ(desk.colorAt({700, 200}), red);
    EXPECT_TRUE(desk.isBlackAt({100, 550}));
}

// Where nothing needs reading on the quarter seconds between the half seconds (the displays' power is told
// by notices, or cannot be read), those steps are slept through too; where the power must be read, they come
// back and read it four times a second.
TEST_F(StillBlackTest, TheQuarterSecondsBetweenTheHalfSecondsWakeOnlyToReadTheDisplaysPower) {
    blackOutAndRest();
    while (c().scene.tick % 20 != 0)
        advance(0.05);
    const long tick = c().scene.tick;
    std::uint64_t before = desk.runLoop().wakeUps();
    advance(1.95);
    // The need comes with no notice: the step the tick is already set for, the whole second's, finds it.
    desk.screens().setPowerNeedsReading(true);
    advance(0.05);
    EXPECT_LE(desk.runLoop().wakeUps() - before, 6u) << "the half seconds and the steps after the seconds";
    EXPECT_EQ(c().scene.tick, tick + 40);
    EXPECT_EQ(desk.colorAt({700, 200}), red);
    EXPECT_TRUE(desk.isBlackAt({100, 550}));

    advance(0.5);
    const std::size_t reads = desk.screens().powerReads();
    before = desk.runLoop().wakeUps();
    advance(2.0);
    EXPECT_EQ(desk.screens().powerReads() - reads, 8u);
    EXPECT_LE(desk.runLoop().wakeUps() - before, 10u);
    EXPECT_EQ(c().scene.tick, tick + 90);

    // Displays that go to sleep while the tick sleeps still slow it at its next step.
    desk.setDisplaysAsleep(true);
    advance(0.5);
    EXPECT_TRUE(c().blackout.displaysAsleep);
    EXPECT_FALSE(c().scene.fastTick);
}

// With no microphone followed, no media playing and nothing for the quarter seconds to read, the half seconds
// have nothing to do either: the tick wakes at most for the whole seconds and the step after each (only while
// the mode settings are due there), and every step slept through is still counted.
TEST_F(StillBlackTest, AStillBlackWakesOnlyForTheWholeSecondsAndTheStepAfterEach) {
    blackOutAndRest();
    while (c().scene.tick % 20 != 0)
        advance(0.05);
    const long tick = c().scene.tick;
    const std::uint64_t before = desk.runLoop().wakeUps();
    advance(10.0);
    EXPECT_LE(desk.runLoop().wakeUps() - before, 20u) << "two steps a second";
    EXPECT_EQ(c().scene.tick, tick + 200);
    EXPECT_EQ(desk.colorAt({700, 200}), red);
    EXPECT_TRUE(desk.isBlackAt({100, 550}));
}

// Once the mode settings are applied with nothing changed since, the step after each whole second has nothing
// to do either: the tick wakes once a second. A changed setting brings that step back once, and the mode it
// sets is applied as before.
TEST_F(StillBlackTest, OnceTheModeSettingsAreAppliedAStillBlackWakesOnlyOnTheWholeSeconds) {
    blackOutAndRest();
    while (c().scene.tick % 20 != 0)
        advance(0.05);
    long tick = c().scene.tick;
    std::uint64_t before = desk.runLoop().wakeUps();
    advance(10.0);
    EXPECT_LE(desk.runLoop().wakeUps() - before, 10u) << "one step a second";
    EXPECT_EQ(c().scene.tick, tick + 200);

    set("workFocusShade", 0.5);
    advance(2.0);
    EXPECT_EQ(c().blackout.appliedShade, 0.5);
    EXPECT_EQ(desk.colorAt({700, 200}), red);
    EXPECT_TRUE(desk.isBlackAt({100, 550}));
    while (c().scene.tick % 20 != 0)
        advance(0.05);
    tick = c().scene.tick;
    before = desk.runLoop().wakeUps();
    advance(10.0);
    EXPECT_LE(desk.runLoop().wakeUps() - before, 10u) << "asleep again once the setting is applied";
    EXPECT_EQ(c().scene.tick, tick + 200);
}

// A change wakes it for the very next step, and once the black is still again it sleeps again.
TEST_F(StillBlackTest, AChangeWakesTheTickForTheNextStepAndItSleepsAgain) {
    blackOutAndRest();
    toTheStepAfterAWholeSecond();
    ASSERT_TRUE(c().scene.tickSleep.asleep);
    advance(0.02);
    desk.windows().moveWindow(notes, toWindowServer({100, 100, 300, 300}, 800));
    advance(0.03);
    EXPECT_EQ(desk.colorAt({200, 200}), red) << "the window followed at the step after the move";
    EXPECT_TRUE(desk.isBlackAt({850, 350}));
    advance(1.0);
    const std::uint64_t before = desk.runLoop().wakeUps();
    advance(1.0);
    EXPECT_LE(desk.runLoop().wakeUps() - before, 6u);
    EXPECT_EQ(desk.colorAt({200, 200}), red);
}

TEST_F(StillBlackTest, TheLitWindowTimeLimitComesAtItsStep) {
    set("mediaAwakeMinutes", 1);
    c().performBlackOutNow();
    advance(20);
    ASSERT_EQ(desk.colorAt({700, 200}), red);
    const WallTime limit = now() - c().secondsSinceInput() + 60;
    advance(limit - now() - 0.1);
    EXPECT_EQ(desk.colorAt({700, 200}), red);
    advance(0.15);
    EXPECT_TRUE(desk.isBlackAt({700, 200}));
    // The first maintenance pass past the limit may empty the always-lit list before the step's own check.
    EXPECT_TRUE(c().lighting.alwaysLitNow.empty());
}

// A black that lights nothing, the plain black of a desktop where nothing plays: once still, the tick sleeps
// and reads no window scene at all, its media pass included, while what can change it (media that starts, a
// display lock, a setting, input) is still followed.
class UnlitStillBlackTest : public BlackoutFixture {
public:
    using BlackoutFixture::activity;
    using BlackoutFixture::c;
    using BlackoutFixture::desk;
    using BlackoutFixture::set;
    static constexpr Color blue{0.1, 0.2, 0.9, 1};
    static constexpr pid_t playerPid = 90;
    std::uint32_t player = 0;

    void SetUp() override {
        BlackoutFixture::SetUp();
        set("wakeEffect", "instant");
        for (int i = 0; i < 20; ++i)
            addWindow({double(i * 40), 500, 200, 150});
        desk.addApp(
            {playerPid, "io.example.player", "Player", "/usr/bin/player", 0, ActivationPolicy::regular});
        SimWindowSpec spec;
        spec.pid = playerPid;
        spec.owner = "Player";
        spec.bounds = toWindowServer({600, 100, 320, 240}, 800);
        spec.color = blue;
        player = desk.addWindow(spec);
        c().performBlackOutNow();
        advance(20); // past every input age the step compares against
        ASSERT_TRUE(c().isBlackShown());
        ASSERT_TRUE(desk.isBlackAt({760, 220}));
    }

    // The tick asleep over a black at rest: no wake-up and no reading of the window list for 30 s. A setting
    // wakes it before and after, and the step after finds every step slept through counted.
    void expectAsleepFor30Seconds() {
        set("workFocusShade", 0.4);
        advance(0.1);
        const long tick = c().scene.tick;
        advance(2.0); // the mode settings applied
        const std::uint64_t wakes = desk.runLoop().wakeUps();
        const std::size_t reads = desk.windows().windowListReads();
        advance(30.0);
        EXPECT_LE(desk.runLoop().wakeUps() - wakes, 1u);
        EXPECT_EQ(desk.windows().windowListReads() - reads, 0u);
        set("workFocusShade", 0.5);
        advance(0.1);
        EXPECT_NEAR(double(c().scene.tick - tick), 32.1 / 0.05, 2.0);
        EXPECT_TRUE(desk.isBlackAt({760, 220}));
        EXPECT_TRUE(desk.isBlackAt({100, 550}));
    }
};

TEST_F(UnlitStillBlackTest, SleepsAndReadsNoScene) {
    expectAsleepFor30Seconds();
}

struct UnlitChange {
    const char* name;
    std::function<void(UnlitStillBlackTest&)> change;
    Seconds within;
    std::function<void(UnlitStillBlackTest&)> check;
};

class UnlitStillBlackChangeTest : public UnlitStillBlackTest,
                                  public ::testing::WithParamInterface<UnlitChange> {};

TEST_P(UnlitStillBlackChangeTest, IsFollowed) {
    advance(0.5);
    GetParam().change(*this);
    advance(GetParam().within);
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UnlitStillBlackChangeTest,
    ::testing::Values(
        // Read at the next media pass, and kept lit.
        UnlitChange{"MediaStartsPlaying",
                    [](UnlitStillBlackTest& t) {
                        t.activity.media.appPIDs = {UnlitStillBlackTest::playerPid};
                        t.activity.media.reasons[UnlitStillBlackTest::playerPid] = "video power assertion";
                        t.activity.tellOfNewReading();
                    },
                    2.1,
                    [](UnlitStillBlackTest& t) {
                        EXPECT_EQ(t.desk.colorAt({760, 220}), UnlitStillBlackTest::blue);
                        EXPECT_TRUE(t.desk.isBlackAt({100, 550}));
                    }},
        UnlitChange{"AlwaysLitSetting",
                    [](UnlitStillBlackTest& t) { t.set("alwaysLitApps", "io.example.player"); }, 0.1,
                    [](UnlitStillBlackTest& t) {
                        EXPECT_EQ(t.desk.colorAt({760, 220}), UnlitStillBlackTest::blue);
                    }},
        UnlitChange{"Input",
                    [](UnlitStillBlackTest& t) {
                        t.desk.movePointer({500, 300});
                    },
                    0.1, [](UnlitStillBlackTest& t) { EXPECT_FALSE(t.c().isBlackShown()); }}),
    [](const ::testing::TestParamInfo<UnlitChange>& info) { return std::string(info.param.name); });

// A window moving under the black that lights nothing is no news to it: ten moves a second for five seconds
// bring no step, no reading of the window list and no geometry pulses, while a window that closes is still
// read on the next quarter second.
TEST_F(UnlitStillBlackTest, AMovingWindowBringsNoReadAndNoPulses) {
    advance(2.0);
    const std::uint64_t wakes = desk.runLoop().wakeUps();
    const std::size_t reads = desk.windows().windowListReads();
    for (int i = 0; i < 50; ++i) {
        desk.windows().moveWindow(player, toWindowServer({100.0 + i * 10, 100, 320, 240}, 800));
        advance(0.1);
        ASSERT_EQ(c().scene.geometryMotion.link(), nullptr) << "move " << i;
    }
    EXPECT_LE(desk.runLoop().wakeUps() - wakes, 1u);
    EXPECT_EQ(desk.windows().windowListReads() - reads, 0u);
    EXPECT_TRUE(desk.isBlackAt({700, 220}));

    desk.windows().closeWindow(player);
    advance(0.25);
    EXPECT_GT(desk.windows().windowListReads() - reads, 0u) << "read on the next quarter second";
    EXPECT_TRUE(c().isBlackShown());
}

// Windows made and destroyed fifty times a second under that black are read on the quarter seconds, not at
// every step: at most four reads and four steps a second.
TEST_F(UnlitStillBlackTest, WindowsComingAndGoingAreReadOnTheQuarterSeconds) {
    advance(2.0);
    const std::uint64_t wakes = desk.runLoop().wakeUps();
    const std::size_t reads = desk.windows().windowListReads();
    std::vector<std::uint32_t> made;
    for (int i = 0; i < 100; ++i) {
        made.push_back(addWindow({double(50 + i % 40 * 20), 100, 200, 150}));
        if (made.size() > 3) {
            desk.windows().closeWindow(made.front());
            made.erase(made.begin());
        }
        advance(0.02);
    }
    EXPECT_LE(desk.windows().windowListReads() - reads, 9u);
    EXPECT_LE(desk.runLoop().wakeUps() - wakes, 9u);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_TRUE(desk.isBlackAt({100, 200}));
}

// The desktop's notices of windows may wait for the quarter second only while the tick sleeps over a black
// that no window can come to light under: a lit window, or input, takes them as they come again.
TEST_F(UnlitStillBlackTest, TheDesktopsNoticesArePacedOnlyWhileNoWindowCanComeToLight) {
    advance(2.0);
    EXPECT_TRUE(desk.input().desktopNoticesPaced());

    set("alwaysLitApps", "io.example.player");
    advance(0.1);
    EXPECT_EQ(desk.colorAt({760, 220}), blue);
    EXPECT_FALSE(desk.input().desktopNoticesPaced());

    set("alwaysLitApps", "");
    advance(20); // past every input age again
    EXPECT_TRUE(desk.input().desktopNoticesPaced());

    desk.movePointer({500, 300});
    advance(0.1);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_FALSE(desk.input().desktopNoticesPaced());
}

// With an always-lit app running, a move may bring its window onto the covered screen: moves are followed.
TEST_F(UnlitStillBlackTest, AnAlwaysLitAppsWindowMovedOntoTheScreenIsLit) {
    desk.windows().moveWindow(player, toWindowServer({1500, 100, 320, 240}, 800));
    set("alwaysLitApps", "io.example.player");
    advance(2.0);
    ASSERT_TRUE(c().lighting.alwaysLitNow.empty());
    desk.windows().moveWindow(player, toWindowServer({600, 100, 320, 240}, 800));
    advance(0.1);
    EXPECT_EQ(desk.colorAt({760, 220}), blue);
    EXPECT_TRUE(desk.isBlackAt({100, 550}));
}

// The same on the program with its own activity monitoring, on a desktop without a sound server (where the
// audio watcher's own reading rests too): the media pass sleeps, and a display lock taken meanwhile lights
// the player at the next one.
class UnlitStillBlackInProgramTest : public UnlitStillBlackTest {
    void SetUp() override {
        desk.audio().stopServer();
        UnlitStillBlackTest::SetUp();
    }
    Providers fakes() override {
        Providers providers = BlackoutFixture::fakes();
        providers.activity = nullptr;
        return providers;
    }
};

TEST_F(UnlitStillBlackInProgramTest, SleepsUntilADisplayLockComes) {
    expectAsleepFor30Seconds();
    advance(2.5); // the changed setting applied, and asleep again
    desk.power().setLocks(
        {DisplayIdleLock{playerPid, "PreventUserIdleDisplaySleep", Value(), "video playing"}});
    advance(2.1);
    EXPECT_EQ(desk.colorAt({760, 220}), blue);
    EXPECT_TRUE(desk.isBlackAt({100, 550}));
}

// The housekeeping of the whole seconds keeps its pace where it could find something new: over the black, the
// last-used window is followed every second.
TEST_F(UnlitStillBlackTest, KeepingTheLastUsedWindowBringsTheWholeSecondsBack) {
    set("keepLastUsed", true);
    advance(1.0);
    const std::uint64_t wakes = desk.runLoop().wakeUps();
    advance(10.0);
    EXPECT_GE(desk.runLoop().wakeUps() - wakes, 10u);
}

// Messages watched for are polled every other second, between the media passes, with no window scene read.
TEST_F(UnlitStillBlackTest, WatchingForMessagesKeepsTheNewsPoll) {
    set("wakeForMessages", true);
    advance(2.0);
    const int polls = activity.newsPolls;
    const std::size_t reads = desk.windows().windowListReads();
    advance(10.0);
    EXPECT_EQ(activity.newsPolls - polls, 5);
    EXPECT_EQ(desk.windows().windowListReads() - reads, 0u);
}

} // namespace
} // anonymous namespace
} // namespace nokto
