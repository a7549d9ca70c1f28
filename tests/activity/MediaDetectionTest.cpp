/*
 * Sets audio streams and display idle locks on the simulated desktop and checks which apps a media
 * reading names and why. A reading answers with two sets: the apps whose media counts for keeping
 * a window, with a reason for each, and the apps heard playing. Sound alone puts an app in the
 * second set, while the first also takes a browser or a display lock. Most tests ask for a fresh
 * reading directly; the last one launches the program and looks at the reading the controller
 * stores.
 */
#include "ActivityFixture.h"

#include "common/SettingsTable.h"

namespace nokto {
namespace {
namespace media_detection_test {

class MediaDetectionTest : public ActivityFixture {
protected:
    void SetUp() override {
        controller().activity().activateAudio();
        desk.runLoop().runUntilIdle();
    }
    // Output comes before input: (true, true) is a call, (false, true) a recorder that plays
    // nothing. Each use moves virtual time on by 0.1 s, which the test of the kept call answer
    // counts on.
    void play(pid_t pid, bool output = true, bool input = false) {
        desk.audio().setStream(pid, output, input);
        desk.runLoop().advanceBy(0.1);
    }
    // Takes the name before the level, the reverse of the struct's order, because most cases give
    // only a name. An empty Value stands for an absent property.
    DisplayIdleLock lock(pid_t pid, Value name = Value(), Value level = Value()) {
        return DisplayIdleLock{pid, "PreventUserIdleDisplaySleep", level, name};
    }
    MediaResult media() { return controller().readMediaNow(); }
};

TEST_F(MediaDetectionTest, ARendererCountsForItsBrowserAndALockGivesTheReason) {
    startApp(100, "org.mozilla.firefox");
    startProcess(101, 100, "/usr/lib/firefox/firefox-bin");
    startProcess(102, 101, "/usr/lib/firefox/firefox-bin"); // the audio process, two levels down
    play(102);
    MediaResult result = media();
    EXPECT_EQ(result.appPIDs, (std::set<std::int32_t>{100}));
    EXPECT_EQ(result.audioPIDs, (std::set<std::int32_t>{100}));
    EXPECT_EQ(result.reasons.at(100), "browser audio");

    // The lock belongs to the child process 101, yet the reason is filed under the app 100, as
    // with the sound of 102.
    desk.power().setLocks({lock(101, "video playing")});
    result = media();
    EXPECT_EQ(result.reasons.at(100), "video power assertion") << "the lock's reason wins over browser audio";
}

TEST_F(MediaDetectionTest, OnlyLocksThatKeepTheDisplayOnAndAreNoCaptureCount) {
    struct Case {
        const char* what;
        DisplayIdleLock lock;
        bool counts;
    };
    const Case cases[] = {
        {"named lock", lock(10, "Playing video"), true},
        {"no name, no level", lock(10), true},
        {"capture in capitals with blanks", lock(10, "  Screen Capture \n"), false},
        {"level 0", lock(10, "video", 0), false},
        {"level 1", lock(10, "video", 1), true},
        {"level not an integer", lock(10, "video", "high"), true},
        {"name not text", lock(10, 42), true},
        {"other type", DisplayIdleLock{10, "PreventUserIdleSystemSleep", Value(), "x"}, false},
        {"no type", DisplayIdleLock{10, Value(), Value(), "x"}, false},
        {"no process", lock(0, "video"), false},
        {"our own", lock(desk.workspace().ownPid(), "video"), false},
    };
    startApp(10, "org.videolan.vlc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new list replaces the previous one, so each case is judged on its own lock. No
        // stream is set here, so only the lock can make app 10 count.
        desk.power().setLocks({c.lock});
        const MediaResult result = media();
        EXPECT_EQ(result.appPIDs.count(10), c.counts ? 1u : 0u);
        EXPECT_EQ(result.reasons.count(10), c.counts ? 1u : 0u);
    }
}

TEST_F(MediaDetectionTest, CallsCountAsMediaOnlyWithKeepCallsLit) {
    startApp(20, "us.zoom.Zoom");
    startApp(21, "org.example.Dictation");
    startApp(22, "org.example.Music");
    // Both recording apps hold a lock, so the lock alone would make them media; the microphone has
    // to overrule it.
    desk.power().setLocks({lock(20, "call"), lock(21, "dictating")});
    play(20, true, true);
    play(21, false, true);
    play(22);

    MediaResult off = media();
    EXPECT_TRUE(off.appPIDs.empty());
    EXPECT_EQ(off.audioPIDs, (std::set<std::int32_t>{22})) << "music plays, but only as audio";

    desk.defaults().set(std::string(settings::keepCallsLit.key()), true);
    MediaResult on = media();
    EXPECT_EQ(on.appPIDs, (std::set<std::int32_t>{20})) << "the recorder that plays nothing stays out";
    EXPECT_EQ(on.audioPIDs, (std::set<std::int32_t>{20, 22}));
}

TEST_F(MediaDetectionTest, NeverKeptAppsAndTheUserSentDarkAreLeftOut) {
    startApp(30, "com.apple.Terminal");
    startApp(31, "org.gnome.Terminal");
    startApp(32, "org.example.Player");
    startApp(33, "chrome-abcdefghijklmnop-Default"); // a web app a browser installed
    desk.power().setLocks({lock(30), lock(31), lock(32)});
    play(33);
    // The setting holds one bundle ID per line, compared without trimming: 30 is left out, 32
    // stays. 31 is not listed and is left out all the same.
    desk.defaults().set(std::string(settings::neverKeepLitApps.key()), std::string("com.apple.Terminal\norg.example.Player "));
    MediaResult result = media();
    EXPECT_EQ(result.appPIDs, (std::set<std::int32_t>{32, 33})) << "a line with a trailing blank matches nothing";
    EXPECT_EQ(result.reasons.at(33), "browser audio");

    // The lock of 32 is still held; being in the suppressed set is enough to drop it from the next
    // reading.
    controller().lighting.suppressedMediaPIDs.insert(32);
    result = media();
    EXPECT_EQ(result.appPIDs, (std::set<std::int32_t>{33}));
}

TEST_F(MediaDetectionTest, TheCallAnswerIsKeptForAQuarterSecond) {
    startApp(40, "org.jitsi.Meet");
    ActivityMonitor& activity = controller().activity();
    // This first question fixes the answer "no" at 0 s. At 0.1 s the call is running but the kept
    // answer still holds; at 0.3 s the 0.25 s are over and the streams count.
    EXPECT_FALSE(activity.inActiveCall(40));
    play(40, true, true); // 0.1 s later
    EXPECT_FALSE(activity.inActiveCall(40));
    desk.runLoop().advanceBy(0.2);
    EXPECT_TRUE(activity.inActiveCall(40));

    // A recorder whose media the last reading saw is in a call too.
    startApp(41, "org.example.Recorder");
    // Put straight into the stored reading, since 41 plays nothing and would not get there through
    // its stream.
    controller().lighting.mediaNow.appPIDs.insert(41);
    play(41, false, true);
    desk.runLoop().advanceBy(0.25);
    EXPECT_TRUE(activity.inActiveCall(41));
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace media_detection_test {

// Goes without the SetUp above, so that the audio watcher is started by the launch and not by the
// test.
class MediaNowInTheHubTest : public ActivityFixture {};

TEST_F(MediaNowInTheHubTest, TheLaunchedProgramStoresAFreshReadingWhenTheKeepSettingsChange) {
    desk.addScreen({0, 0, 1920, 1080});
    program->launch();
    startApp(50, "us.zoom.Zoom");
    desk.audio().setStream(50, true, true);
    desk.runLoop().advanceBy(0.1);
    EXPECT_TRUE(controller().lighting.mediaNow.audioPIDs.empty());

    desk.defaults().set(std::string(settings::keepCallsLit.key()), true);
    // Time is not advanced after the setting changes, so the new reading has to come from the
    // change itself and not from a later tick.
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(controller().lighting.mediaNow.audioPIDs, (std::set<std::int32_t>{50}));
    EXPECT_GE(controller().activity().audioStatusMetrics().scans, 1) << "the launch started the watcher";
}

} // namespace
} // anonymous namespace
} // namespace nokto
