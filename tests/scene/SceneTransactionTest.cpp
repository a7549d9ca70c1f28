/*
 * Checks the transaction that the scene's queries rely on: the outermost one reads the window list
 * once, holds the snapshot while the body runs, does upkeep and at most one layout, and lets the
 * snapshot go at the end. The tests cover nesting, the cases in which a transaction is skipped,
 * and failed reads with their growing waits. Failures are simulated on the desktop's window list
 * and judged by the suspension state, the log and the published notices. The last tests cover our
 * own windows among the occluders and a transaction that is run later.
 */
#include "SceneFixture.h"

namespace nokto {
namespace {
namespace scene_transaction_test {

using SceneTransactionTest = SceneFixture;

// Three bodies run inside each other, opened in three different ways, and share one snapshot. A
// read per level would cost time and could let the levels see different windows.
TEST_F(SceneTransactionTest, OneReadPerOutermostTransactionHoweverDeepTheNesting) {
    const auto editor = addWindow(100, "Editor", {100, 100, 800, 600});
    int bodies = 0;
    const bool ran = c().withWindowScene([&] {
        ++bodies;
        EXPECT_TRUE(c().withWindowSceneUnmaintained([&] {
            ++bodies;
            EXPECT_TRUE(c().sceneTransaction(true, true, false, [&] {
                ++bodies;
                EXPECT_EQ(ids(c().sceneWindows()), std::vector<std::uint32_t>{editor});
                EXPECT_TRUE(c().sceneWindow(editor));
            }));
        }));
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(bodies, 3);
    EXPECT_EQ(desk.windows().windowListReads(), 1u);
    EXPECT_EQ(scene().geometrySamples, 1);
    // The snapshot is gone once the outermost call returns. The queries below then answer with
    // nothing and do not read the list themselves.
    EXPECT_FALSE(scene().geometrySnapshot);
    // Outside a transaction every query is empty.
    EXPECT_TRUE(c().sceneWindows().empty());
    EXPECT_TRUE(c().sceneVisibleWindows().empty());
    EXPECT_TRUE(c().sceneSelectableWindows().empty());
    EXPECT_FALSE(c().sceneWindow(editor));
}

TEST_F(SceneTransactionTest, HeldBlackSkipsUnlessRecovering) {
    black.shown = true;
    struct Case {
        const char* name;
        // Points at the live flag, so a case can raise it and take it back without knowing where
        // it is kept.
        bool* flag;
    };
    for (const Case& k : {Case{"locked", &blackout().screenLocked}, Case{"asleep", &blackout().displaysAsleep},
                          Case{"see-through", &black.seeThroughOn}}) {
        SCOPED_TRACE(k.name);
        *k.flag = true;
        const auto reads = desk.windows().windowListReads();
        // Planted to show that a skipped transaction uses up the deferral too. Left standing, it
        // would suppress the upkeep of a later transaction it was not meant for.
        scene().sceneDeferMaintain = true;
        bool ran = false;
        EXPECT_FALSE(c().withWindowScene([&] { ran = true; }));
        EXPECT_FALSE(ran);
        EXPECT_FALSE(scene().sceneDeferMaintain);
        EXPECT_EQ(desk.windows().windowListReads(), reads);
        // The third argument marks the transaction as recovering, which lets it through while the
        // flag is still raised.
        EXPECT_TRUE(c().sceneTransaction(false, true, true, [&] { ran = true; }));
        EXPECT_TRUE(ran);
        EXPECT_EQ(desk.windows().windowListReads(), reads + 1);
        *k.flag = false;
    }
}

TEST_F(SceneTransactionTest, LayoutAskedForInTheBodyRunsOnceAtTheEndAgainstTheHeldSnapshot) {
    black.shown = true;
    c().withWindowScene([&] {
        // Asking for a layout within a transaction just notes the wish, so three requests end in
        // one layout.
        for (int i = 0; i < 3; ++i)
            c().applyLitScene();
        EXPECT_EQ(layouts(), 0);
    });
    EXPECT_EQ(layouts(), 1);
    // The layout has to run before the snapshot is released, or its queries would come back empty.
    EXPECT_TRUE(black.layoutSawSnapshot);
    EXPECT_FALSE(scene().geometryNeedsLayout);
}

TEST_F(SceneTransactionTest, FailedReadsBackOffTwoTenThirtyThenSixtySeconds) {
    black.shown = true;
    const std::vector<std::optional<std::string>>& published = windows.failureNotices;
    desk.windows().setWindowListFails(true);
    // The wait after the first, second, third, fourth and fifth failure. The last value is
    // repeated to show that the wait stops growing at sixty seconds.
    const std::vector<double> waits{2, 10, 30, 60, 60};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        // No time passes between the rounds, so the calls fall within the wait that is already
        // running. They still read the list and fail again: the wait does not hold back a
        // transaction asked for directly.
        EXPECT_FALSE(c().withWindowScene([] { ADD_FAILURE() << "body ran on a failed read"; }));
        EXPECT_EQ(scene().sceneSuspension.failures, int(i) + 1);
        EXPECT_DOUBLE_EQ(scene().sceneSuspension.until - loop().uptime(), waits[i]);
        EXPECT_DOUBLE_EQ(scene().sceneSuspension.lastFailure, loop().uptime());
        EXPECT_FALSE(scene().geometrySnapshot);
    }
    const auto lines = logs();
    const auto failure = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.rfind("window scene failure: ", 0) == 0; });
    ASSERT_NE(failure, lines.end());
    EXPECT_EQ(*failure, "window scene failure: window list acquisition failed. Automatic black-outs wait 2 s "
                        "(failure 1 in a row); not paused.");
    EXPECT_TRUE(logged("dismissed (window information unavailable)"));
    ASSERT_TRUE(scene().sceneFailureMessage);
    EXPECT_EQ(published.back(), scene().sceneFailureMessage);
}

TEST_F(SceneTransactionTest, SuccessfulReadResetsTheBackOffOnlyAMinuteAfterItsEnd) {
    black.shown = true;
    const auto notice = [this] { return windows.failureNotices.back(); };
    desk.windows().setWindowListFails(true);
    c().withWindowScene({});
    // The end of the wait, 2 s after the failure. The minute counts from here and not from the
    // failure itself.
    const Seconds until = scene().sceneSuspension.until;
    desk.windows().setWindowListFails(false);

    // Reaches 59 s after the end of the wait. The read succeeds but the count and the notice stay,
    // so a list that fails now and then does not start over at two seconds.
    loop().advanceBy(until + 59 - loop().uptime());
    EXPECT_TRUE(c().withWindowScene({}));
    EXPECT_EQ(scene().sceneSuspension.failures, 1);
    EXPECT_TRUE(notice());

    // Now exactly 60 s after the end of the wait, which is enough to clear the count, the message
    // and the published notice.
    loop().advanceBy(1);
    EXPECT_TRUE(c().withWindowScene({}));
    EXPECT_EQ(scene().sceneSuspension, SceneSuspension{});
    EXPECT_FALSE(scene().sceneFailureMessage);
    EXPECT_FALSE(notice());
}

// The notice is about automatic black-outs having to wait, so there is none while they are
// switched off. The count and the log line are kept regardless.
TEST_F(SceneTransactionTest, FailureWithAutomaticBlackOutsOffBacksOffWithoutNotice) {
    black.shown = true;
    desk.defaults().set("enabled", false);
    desk.windows().setWindowListFails(true);
    c().withWindowScene({});
    EXPECT_EQ(scene().sceneSuspension.failures, 1);
    EXPECT_TRUE(logged("window scene failure: "));
    EXPECT_FALSE(scene().sceneFailureMessage);
    EXPECT_TRUE(windows.failureNotices.empty());
}

// With no black up there is nothing to dismiss and no wait to impose, so the suspension keeps its
// default value.
TEST_F(SceneTransactionTest, FailedReadWithoutTheBlackOnlyLogs) {
    desk.windows().setWindowListFails(true);
    EXPECT_FALSE(c().withWindowScene({}));
    EXPECT_EQ(logs(), std::vector<std::string>{"initial window scene unavailable: window list acquisition failed"});
    EXPECT_EQ(scene().sceneSuspension, SceneSuspension{});
    EXPECT_FALSE(logged("dismissed ("));
}

// One entry that is not a record spoils the whole list, even with a proper window beside it. A
// partial list would hide windows without a sign.
TEST_F(SceneTransactionTest, AListHoldingANonRecordIsAFailedRead) {
    addWindow(100, "Editor", {0, 0, 500, 500});
    desk.windows().addRawRecord(Value("junk"));
    EXPECT_FALSE(c().withWindowScene({}));
    EXPECT_TRUE(logged("initial window scene unavailable: "));
}

TEST_F(SceneTransactionTest, CancellingTheEntryRetryInvalidatesItsTimerAndGeneration) {
    int fired = 0;
    blackout().entryRetryContext = EntryRetryContext{};
    scene().entryRetryTimer = loop().makeTimer(0.1, TimerRepeat::once, 0, [&] { ++fired; });
    const int generation = scene().entryRetryGeneration;
    c().cancelEntryRetry();
    // Well beyond the 0.1 s of the timer, which would have fired by now had it not been cancelled.
    loop().advanceBy(1);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(blackout().entryRetryContext) << "the entry chain's context is cleared";
    // The counter rises by one, so a number taken before the cancelling no longer matches.
    EXPECT_EQ(scene().entryRetryGeneration, generation + 1);
    EXPECT_FALSE(scene().entryRetryTimer);
}

TEST_F(SceneTransactionTest, PointOnSystemCanvas) {
    // A dock canvas over the whole screen (window-server coordinates) while the application grid shows.
    addWindow(50, "Dock", {0, 0, 1920, 1080}, 20);
    EXPECT_TRUE(c().pointOnSystemCanvas({10, 10}));
    // The first question was asked outside a transaction and this one within, and both have to
    // give the same answer.
    c().withWindowScene([&] { EXPECT_TRUE(c().pointOnSystemCanvas({1900, 1070})); });

    desk.windows().closeWindowsOf(50);
    EXPECT_FALSE(c().pointOnSystemCanvas({10, 10}));

    // No snapshot and a skipped transaction: the careful answer.
    black.shown = true;
    blackout().screenLocked = true;
    // The Dock's window is closed, so the yes does not come from a canvas: with the screen locked
    // no list can be read, and the point is taken to be on one.
    EXPECT_TRUE(c().pointOnSystemCanvas({10, 10}));
}

TEST_F(SceneTransactionTest, DeferredMaintenanceIsSkippedOnceThenRunsAgain) {
    black.shown = true;
    const int& passes = video.passes;
    c().withWindowScene({});
    EXPECT_EQ(passes, 1);
    // The flag works once: the next transaction skips its upkeep and clears it, and the one after
    // that does its upkeep again.
    scene().sceneDeferMaintain = true;
    c().withWindowScene({});
    EXPECT_EQ(passes, 1);
    c().withWindowScene({});
    EXPECT_EQ(passes, 2);
}

// The occluders are either taken from the list as read or rebuilt with our own windows. A rebuild
// happens when includeOwn asks for it or when an own window is visible, and it leaves out windows
// above layer 20.
TEST_F(SceneTransactionTest, OwnWindowsJoinTheOccludersOnlyWhenRebuilt) {
    // The settings window is one of our windows in the list; a launcher panel floats at layer 23.
    const PanelId settings = desk.panels().create({"Settings", {200, 200, 600, 400}, 0});
    desk.panels().orderFront(settings);
    const std::uint32_t settingsNumber = desk.panels().windowNumber(settings);
    const auto raycast = addWindow(300, "Raycast", {600, 300, 700, 80}, 23);
    windows.own = {{settingsNumber, "Settings", {200, 200, 600, 400}, 0, false, false}};
    // The own window starts hidden. Changing it through this reference later needs no other step.
    bool& settingsVisible = windows.own.front().visible;
    // Runs a transaction of its own and copies the window out, because the snapshot does not last
    // beyond it.
    const auto occluder = [&](bool includeOwn, std::uint32_t id) {
        std::optional<WindowInfo> found;
        c().sceneTransaction(includeOwn, false, false, [&] { found = c().sceneWindow(id); });
        return found;
    };
    EXPECT_FALSE(occluder(false, settingsNumber));
    EXPECT_TRUE(occluder(false, raycast)) << "read as is, a launcher panel hides what lies below it";
    EXPECT_FALSE(occluder(true, raycast)) << "the rebuilt occluders stop at layer 20";
    EXPECT_FALSE(occluder(true, settingsNumber)) << "a hidden own window never counts";

    settingsVisible = true;
    const auto own = occluder(false, settingsNumber);
    ASSERT_TRUE(own);
    // The owner is made of the program's name and the window's title.
    EXPECT_EQ(own->owner, "Nokto Settings");
    // Own windows are recorded in screen coordinates and turned into window coordinates here: y is
    // 1080 - 200 - 400 = 480.
    EXPECT_EQ(own->bounds, (WindowRect{200, 480, 600, 400}));
    // includeOwn is false again, but the visible settings window forces the rebuild, and the panel
    // at layer 23 drops out with it.
    EXPECT_FALSE(occluder(false, raycast));
    c().withWindowScene([&] { EXPECT_EQ(ids(c().sceneOwnOccluders()), std::vector<std::uint32_t>{settingsNumber}); });
}

TEST_F(SceneTransactionTest, ADelayedNewWindowTransactionRunsOnlyWhileItIsStillWanted) {
    black.shown = true;
    setFocusExitsLive(true);
    int runs = 0;
    const auto body = [&] { ++runs; };

    auto handled = std::make_shared<bool>(false);
    // Returns a callable and runs nothing yet. The conditions are tested when it is called, since
    // the window may have been dealt with in the meantime.
    auto admit = c().runSceneTransactionForNewWindow(handled, body);
    admit();
    EXPECT_EQ(runs, 1);
    *handled = true;
    admit();
    setFocusExitsLive(false);
    // Without a shared flag the focus exits alone decide, and they are not live at this point.
    c().runSceneTransactionForNewWindow(nullptr, body)();
    EXPECT_EQ(runs, 1);

    // Live again, so that the missing program is the one thing left to stop the last call.
    setFocusExitsLive(true);
    auto orphan = c().runSceneTransactionForNewWindow(nullptr, body);
    // Destroys the program while the callable is still around. It has to notice that its
    // controller is gone and do nothing. The fixture's pointer is cleared as well, because it
    // would dangle.
    program.reset();
    controller = nullptr;
    orphan();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
