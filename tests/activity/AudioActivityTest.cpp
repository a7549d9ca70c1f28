/*
 * Tests how the audio watcher turns the simulated server's streams into sets of playing and
 * recording processes, and when it reads them. Tests change a stream, let virtual time pass and
 * look at the watcher's current snapshot. Changes made with setStream() give a notice that leads
 * to a reading shortly after; those made with setStreamQuietly() are left for the periodic reading
 * to find. Counting the server's reads shows that bursts are merged and that no reading happens
 * while the server is away.
 */
#include "ActivityFixture.h"

#include "common/WindowInfo.h"

namespace nokto {
namespace {
namespace audio_activity_test {

class AudioActivityTest : public ActivityFixture {
protected:
    void SetUp() override {
        // Starts the watcher and lets its first work finish, so each test begins with a running
        // watcher and counts only later readings.
        controller().activity().activateAudio();
        desk.runLoop().runUntilIdle();
    }
    SimAudio& audio() { return desk.audio(); }
    const AudioActivity::Snapshot& now() { return watcher().current(); }
    // Lets the notice's reading run.
    void settle() { desk.runLoop().advanceBy(0.1); }
};

TEST_F(AudioActivityTest, RecordingBySystemProcessesCountsAsOutputOnly) {
    startProcess(10, 1, "/usr/bin/parec");
    processes().start({11, 1, "/usr/sbin/speech-daemon", "", 0 /* another user */, 0});
    startProcess(12, 1, "/usr/bin/pulseaudio");
    audio().setServerPid(12);
    // The flags are playing, then recording. Processes 11 and 12 do both, yet only 10 may appear
    // as input: 11 belongs to another user and 12 is the audio server itself.
    audio().setStream(10, false, true);
    audio().setStream(11, true, true);
    audio().setStream(12, true, true);
    audio().setStream(0, true, true); // names no process
    settle();
    EXPECT_EQ(now().input, (std::set<std::int32_t>{10}));
    EXPECT_EQ(now().micNames, (std::vector<std::string>{"parec"}));
    EXPECT_EQ(now().output, (std::set<std::int32_t>{11, 12}));
}

TEST_F(AudioActivityTest, TheDictationToolCountsOnlyWhileItsPanelShows) {
    startProcess(20, 1, "/opt/Superwhisper/Superwhisper");
    audio().setStream(20, false, true);
    settle();
    EXPECT_TRUE(now().input.empty());
    EXPECT_TRUE(now().micNames.empty());

    desk.addWindow(SimWindowSpec{20, "Superwhisper", "", WindowRect{600, 900, 300, 80}, 3});
    // Opening the panel changes no stream, so the watcher is asked for a new reading directly.
    watcher().refresh();
    settle();
    EXPECT_EQ(now().input, (std::set<std::int32_t>{20}));
    EXPECT_EQ(now().micNames, (std::vector<std::string>{"Superwhisper"}));
}

TEST_F(AudioActivityTest, InputCountsAsRecentFor3Point5SecondsAndTheSetIsKept10Seconds) {
    startProcess(30, 1, "/usr/bin/arecord");
    audio().setStream(30, false, true);
    settle();
    const Seconds lastInput = desk.runLoop().uptime();
    audio().setStream(30, false, false);
    settle();
    EXPECT_TRUE(now().input.empty());
    // Moves to 3.4 s after lastInput, whatever settle() has used up already; the 0.2 s further on
    // makes 3.6 s, just past the 3.5 s limit.
    desk.runLoop().advanceBy(3.4 - (desk.runLoop().uptime() - lastInput));
    EXPECT_TRUE(watcher().inputRecently(3.5));
    desk.runLoop().advanceBy(0.2);
    EXPECT_FALSE(watcher().inputRecently(3.5));
    EXPECT_TRUE(watcher().inputRecently(60)) << "the set of the last users stays for 10 s";
    desk.runLoop().advanceBy(10); // the 2-s readings run meanwhile
    EXPECT_FALSE(watcher().inputRecently(60));
}

TEST_F(AudioActivityTest, ABurstOfNoticesCostsOneReading) {
    // Places the burst between two periodic readings, so the one reading counted below comes from
    // the notices.
    desk.runLoop().advanceBy(1);
    const int before = audio().reads();
    startProcess(40, 1, "/usr/bin/pacat");
    audio().setStream(40, true, false);
    desk.runLoop().advanceBy(0.01);
    audio().setStream(40, true, true);
    // The second notice arrives 0.01 s after the first, while the reading is still pending, and
    // joins it: two hints, one reading.
    EXPECT_EQ(audio().reads(), before);
    desk.runLoop().advanceBy(0.1);
    EXPECT_EQ(audio().reads(), before + 1);
    EXPECT_EQ(now().output, (std::set<std::int32_t>{40}));
    EXPECT_EQ(now().input, (std::set<std::int32_t>{40}));
    const AudioStatusMetrics metrics = controller().activity().audioStatusMetrics();
    EXPECT_EQ(metrics.hints, 2);
    EXPECT_EQ(metrics.watchedCount, 1);
    EXPECT_TRUE(metrics.listWatched);
}

TEST_F(AudioActivityTest, TheTimerReadsWhatNoNoticeToldAndAServerRestartIsSurvived) {
    startProcess(50, 1, "/usr/bin/mpv");
    // No notice is given, so only the reading made every 2 s can find this stream, hence the wait
    // of 2.1 s.
    audio().setStreamQuietly(50, true, false);
    desk.runLoop().advanceBy(2.1);
    EXPECT_EQ(now().output, (std::set<std::int32_t>{50}));

    audio().stopServer();
    settle();
    EXPECT_TRUE(now().output.empty());
    // The stream is not set again: the watcher has to reconnect and read what the server still
    // holds.
    audio().restart();
    settle();
    EXPECT_EQ(now().output, (std::set<std::int32_t>{50}));
    EXPECT_TRUE(audio().watched());
    EXPECT_TRUE(controller().activity().audioStatusMetrics().listWatched);
}

// A server out of reach is not read every two seconds; once it is reached, its streams are read at once and
// the periodic reading comes back, with or without the program's tick.
TEST_F(AudioActivityTest, AServerOutOfReachIsNotReadUntilItIsReachedAgain) {
    // The round without the tick has to come first, since nothing in the loop undoes launch().
    for (const bool launched : {false, true}) {
        SCOPED_TRACE(launched ? "with the tick" : "on the watcher's own timer");
        if (launched)
            program->launch();
        audio().stopServer();
        settle();
        // Lets a periodic reading that was already due pass before the count is taken; the next 10
        // s would hold five more.
        desk.runLoop().advanceBy(2.5);
        const int reads = audio().reads();
        desk.runLoop().advanceBy(10);
        EXPECT_EQ(audio().reads(), reads);

        startProcess(60, 1, "/usr/bin/mpv");
        audio().setStreamQuietly(60, true, false);
        audio().restart();
        // This wait is far shorter than the 2 s period, so finding the quiet stream shows that the
        // reconnection itself caused a reading.
        settle();
        EXPECT_EQ(now().output, (std::set<std::int32_t>{60}));
        startProcess(61, 1, "/usr/bin/paplay");
        // Added after that reading, so only a revived periodic reading can find it.
        audio().setStreamQuietly(61, true, false);
        desk.runLoop().advanceBy(2.5);
        EXPECT_EQ(now().output, (std::set<std::int32_t>{60, 61}));
        // Silences both streams so that the second round starts with an empty output again.
        audio().setStreamQuietly(60, false, false);
        audio().setStreamQuietly(61, false, false);
        desk.runLoop().advanceBy(2.5);
        EXPECT_TRUE(now().output.empty());
    }
}

// Once the program runs, its tick brings the periodic reading: a watcher started at a moment of its own reads
// on the tick's steps every two seconds from then on, and not between them.
TEST_F(AudioActivityTest, OnceTheProgramRunsThePeriodicReadingComesOnTheTicksSteps) {
    // Launching 0.7 s after the watcher's start sets the tick's steps apart from the watcher's own
    // 2 s pace.
    desk.runLoop().advanceBy(0.7);
    program->launch();
    // Just past the first step of the reading's pace after the watcher's own first reading.
    desk.runLoop().advanceBy(1.5);
    long tick = controller().scene.tick;
    // Stops only when the tick has just changed to a multiple of 40, the step on which a reading
    // falls; a multiple already standing at the start is not accepted, as its moment may be past.
    while (controller().scene.tick == tick || controller().scene.tick % 40 != 0) {
        tick = controller().scene.tick;
        desk.runLoop().advanceBy(0.05);
    }
    for (int period = 0; period < 5; ++period) {
        const int reads = audio().reads();
        // The waits of 1.9 s and 0.1 s add up to one period, so each round begins right on a step
        // again.
        desk.runLoop().advanceBy(1.9);
        EXPECT_EQ(audio().reads(), reads) << "between the steps, period " << period;
        desk.runLoop().advanceBy(0.1);
        EXPECT_EQ(audio().reads(), reads + 1) << "on the step, period " << period;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
