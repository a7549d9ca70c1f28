/*
 * Requests black-outs while the window list can be made to fail, and follows the retries, their
 * cancelling and the gate for automatic black-outs. A request reads the list at once; if that
 * fails, it stays pending in the state's retry context and reads again after growing pauses, until
 * a read succeeds, the tries run out or the situation changes. The intent's flag tells an
 * asked-for black-out (true) from an automatic one (false), and only the automatic one is held
 * back by recent input or a back-off.
 */
#include "BlackoutFixture.h"
#include "common/SettingsTable.h"

namespace nokto {
namespace {
namespace scene_entry_test {

using SceneEntryTest = BlackoutFixture;

TEST_F(SceneEntryTest, AFailingWindowListGetsAtMostFourReadsInHalfASecondThenBacksOff) {
    desk.windows().setWindowListFails(true);
    // The running program may have read the list already, so only the difference counts.
    const std::size_t before = desk.windows().windowListReads();
    c().enterScene(SceneEntryIntent::blackOut(true));
    // Far longer than the half second the tries may take, so a fifth read would show.
    advance(2);
    EXPECT_EQ(desk.windows().windowListReads() - before, 4u);
    EXPECT_FALSE(c().isBlackShown());
    // One line for the whole request, not one for each failed read.
    EXPECT_EQ(logCount("window scene failure: initial scene unavailable after bounded retry"), 1);
    EXPECT_FALSE(state().entryRetryContext);

    // The back-off holds automatic black-outs without reading the list.
    const std::size_t reads = desk.windows().windowListReads();
    c().enterScene(SceneEntryIntent::blackOut(false));
    EXPECT_EQ(desk.windows().windowListReads(), reads);
}

TEST_F(SceneEntryTest, ReadsFallWithinHalfASecondOfTheRequest) {
    desk.windows().setWindowListFails(true);
    std::vector<Seconds> readTimes;
    const Seconds t0 = loop().uptime();
    std::size_t seen = desk.windows().windowListReads();
    c().enterScene(SceneEntryIntent::blackOut(true));
    for (int i = 0; i < 100; ++i) {
        // Checked before the clock moves, so the read made inside the request itself is noted at
        // time 0.
        if (desk.windows().windowListReads() != seen) {
            seen = desk.windows().windowListReads();
            readTimes.push_back(loop().uptime() - t0);
        }
        advance(0.01);
    }
    ASSERT_EQ(readTimes.size(), 4u);
    EXPECT_NEAR(readTimes[0], 0, 1e-9);
    // The pauses are 0.05, 0.1 and 0.2 s. The extra 0.011 covers one sampling step of 0.01 s and
    // rounding. They add up to 0.35 s, or 0.383 s with the slack, which stays under the half
    // second.
    EXPECT_LE(readTimes[1], 0.05 + 0.011);
    EXPECT_LE(readTimes[2] - readTimes[1], 0.1 + 0.011);
    EXPECT_LE(readTimes[3] - readTimes[2], 0.2 + 0.011);
    EXPECT_LE(readTimes[3], 0.5);
}

TEST_F(SceneEntryTest, ARetryThatSucceedsBlacksOutWithoutTheSlowReadLine) {
    desk.windows().setWindowListFails(true);
    c().enterScene(SceneEntryIntent::blackOut(true));
    desk.windows().setWindowListFails(false);
    // Just past the first pause of 0.05 s, so the second read is the one that succeeds, too soon
    // to be logged as slow.
    advance(0.06);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_FALSE(logged("initial window scene accepted after a slow read"));
    EXPECT_FALSE(state().entryRetryContext);
}

TEST_F(SceneEntryTest, DuplicateRequestIsIgnoredAndAnotherIntentRestarts) {
    desk.windows().setWindowListFails(true);
    c().enterScene(SceneEntryIntent::blackOut(false));
    const int generation = c().scene.entryRetryGeneration;
    const std::size_t reads = desk.windows().windowListReads();
    // The same intent is still pending, so this neither starts the tries over nor reads the list.
    c().enterScene(SceneEntryIntent::blackOut(false));
    EXPECT_EQ(c().scene.entryRetryGeneration, generation);
    EXPECT_EQ(desk.windows().windowListReads(), reads);

    c().enterScene(SceneEntryIntent::blackOut(true));
    EXPECT_GT(c().scene.entryRetryGeneration, generation);
    // The new intent reads at once instead of waiting for the pause of the old one. The clock has
    // not moved, so the extra read cannot be a retry.
    EXPECT_EQ(desk.windows().windowListReads(), reads + 1);
    EXPECT_EQ(state().entryRetryContext->intent, SceneEntryIntent::blackOut(true));
}

TEST_F(SceneEntryTest, AChangeWhileARetryIsPendingCancelsItSilently) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // Each change comes after the first read has failed and before the first retry is due. The
    // added screen is not taken away again, so the later cases run with it.
    const std::vector<Case> cases{
        {"screen added", [this] { desk.addScreen({1000, 0, 800, 600}, "Side", "uuid-side"); }},
        {"mode switched", [this] { set("spotlight", true); }},
        {"disabled", [this] { set("enabled", false); }},
        {"locked", [this] { state().screenLocked = true; }},
        {"asleep", [this] { state().displaysAsleep = true; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        desk.windows().setWindowListFails(true);
        c().enterScene(SceneEntryIntent::blackOut(true));
        k.change();
        // Taken after the change, so that a read caused by the change itself is not mistaken for a
        // retry.
        const std::size_t reads = desk.windows().windowListReads();
        advance(1);
        EXPECT_EQ(desk.windows().windowListReads(), reads);
        EXPECT_FALSE(state().entryRetryContext);
        // Giving up because of a change is no failure of the window list, so it must not be logged
        // as one.
        EXPECT_FALSE(logged("window scene failure"));
        // Back to the start for the next case.
        set("spotlight", false);
        set("enabled", true);
        state().screenLocked = state().displaysAsleep = false;
        desk.windows().setWindowListFails(false);
    }
}

TEST_F(SceneEntryTest, WorkFocusWithoutKeyMonitorsIsCancelledBeforeAnyRead) {
    state().keyMonitor.reset();
    // The list works here, so an unchanged count shows that the request ended before it got that
    // far.
    const std::size_t reads = desk.windows().windowListReads();
    c().enterScene(SceneEntryIntent::work(false));
    EXPECT_EQ(desk.windows().windowListReads(), reads);
    EXPECT_FALSE(state().entryRetryContext);
}

TEST_F(SceneEntryTest, AutomaticBlackOutSoonAfterAWakeIsDroppedInTheBody) {
    set("idleSeconds", 1);
    advance(0.5);
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    advance(0.3);
    c().scene.timer.reset(); // the tick would ask again on its own
    // The wake was 0.3 s ago, short of the idle delay of 1 s. The list is read first and the input
    // checked afterwards, which is why the log line names the length of the read.
    c().enterScene(SceneEntryIntent::blackOut(false));
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(lastLog("automatic black-out dropped"), "automatic black-out dropped: input during a 0.00 s window read");
}

TEST_F(SceneEntryTest, AutomaticGate) {
    struct Case {
        const char* name;
        double sinceInput, holdIn, sinceWake;
        double remaining;
        bool hold;
    };
    // Only one wait is still open in each case, and the gate returns it: 300 - 100 = 200 s of idle
    // delay, then 30 s of hold, then 1 - 0.3 = 0.7 s of the second that must follow a wake. A
    // negative hold has already run out.
    for (const Case& k : {Case{"idle delay", 100, -1, 3600, 200, false}, Case{"hold", 400, 30, 3600, 30, true},
                          Case{"just woke", 400, -1, 0.3, 0.7, false}}) {
        SCOPED_TRACE(k.name);
        set("idleSeconds", 300);
        const Seconds t = uptime();
        state().scopedActivity.explicitWakeAt = t - k.sinceInput;
        // Real keys and the fallback are pushed far back, as a later time in either could replace
        // the wake as the last input.
        state().lastRealKey = distantPast;
        state().keyActivity.fallbackAt = distantPast;
        // With the event ages unreadable, the explicit wake is the last input.
        desk.input().setIdleReadable(false);
        state().holdBlackUntil = uptime() + k.holdIn;
        state().dismissedAt = uptime() - k.sinceWake;
        const BlackoutDelay d = c().automaticBlackOutGate();
        EXPECT_NEAR(d.remaining, k.remaining, 1e-6);
        EXPECT_EQ(d.idleSeconds, 300);
        // Set only where the hold is what keeps the black away, not for the other two waits.
        EXPECT_EQ(d.emergencyHold, k.hold);
    }
}

// An idle delay stored beyond any int (2^32 s) reads as 7 days: the gate waits that long after a wake
// instead of wrapping to a delay of a few seconds.
TEST_F(SceneEntryTest, AnIdleDelayBeyondSevenDaysHoldsSevenDaysAfterAWake) {
    set("idleSeconds", Value(std::int64_t{4294967296}));
    const Seconds t = uptime();
    state().scopedActivity.explicitWakeAt = t - 2;
    state().lastRealKey = distantPast;
    state().keyActivity.fallbackAt = distantPast;
    desk.input().setIdleReadable(false);
    // The hold is over and the wake is 2 s old, past the one second kept after it, so the idle
    // delay alone decides.
    state().holdBlackUntil = uptime() - 1;
    state().dismissedAt = uptime() - 2;
    const BlackoutDelay d = c().automaticBlackOutGate();
    EXPECT_EQ(d.idleSeconds, settings::maxIdleSeconds);
    // Seven days are 604800 s and the last input was 2 s ago, which leaves 604798 s.
    EXPECT_NEAR(d.remaining, double(settings::maxIdleSeconds) - 2, 1e-6);
}

} // namespace
} // anonymous namespace
} // namespace nokto
