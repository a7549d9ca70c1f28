/*
 * Follows a window's going-dark effect from startSceneEffect to its completion. A start records
 * the spot, a closing mark and a nonce, and the fake overlay holds the completion until the test
 * calls it. Between the two, the tests change the session, the nonce, the lock or the black, to
 * see whether the completion is applied, put off or dropped.
 */
#include "SceneFixture.h"

namespace nokto {
namespace {
namespace scene_effects_test {

// A controller with the black up and a window on the covered screen whose going-dark transitions the test
// finishes by hand.
class SceneEffectsTest : public SceneFixture {
protected:
    std::uint32_t window = 0;
    WindowInfo info;
    // References into the fakes, so later checks read live values; the fakes belong to the base
    // fixture and exist before these bind.
    const std::vector<std::function<void()>>& finishers = black.heldCompletions;
    const int& cancels = black.transitionCancels;
    const int& centred = video.centred;

    void SetUp() override {
        SceneFixture::SetUp();
        black.shown = true;
        black.holdTransitions = true;
        window = addWindow(100, "Player", {100, 100, 800, 450});
        // Built by hand to match the listed window, so that an effect can be started outside a
        // scene transaction.
        info = {window, 100, "Player", {100, 100, 800, 450}, 0};
    }

    void finishLast() {
        // Copied before the call, so the function stays alive even if running it changes the held
        // list. The entry is not removed, so finishers keeps its size afterwards.
        auto done = finishers.back();
        done();
    }
};

TEST_F(SceneEffectsTest, FinishedSpotEffectDropsTheSpotAndLaysTheSceneOutOnce) {
    c().startSceneEffect(info, LitBy::active);
    ASSERT_EQ(finishers.size(), 1u);
    EXPECT_TRUE(scene().spot.count(window));
    EXPECT_TRUE(scene().closing.count(window));
    EXPECT_EQ(scene().sceneEffectNonces.size(), 1u);
    finishLast();
    EXPECT_FALSE(scene().spot.count(window));
    EXPECT_FALSE(scene().closing.count(window));
    EXPECT_TRUE(scene().sceneEffectNonces.empty());
    EXPECT_EQ(cancels, 0) << "a finished transition is not cancelled";
    ASSERT_EQ(black.transitions.size(), 1u);
    EXPECT_TRUE(black.transitions.front().darkening);
    // The start itself lays nothing out; this one layout comes from the completion.
    EXPECT_EQ(layouts(), 1);
    EXPECT_EQ(centred, 1) << "nothing else is lit, so the kept video is centred again";
}

TEST_F(SceneEffectsTest, CompletionOfAnEarlierBlackOutIsIgnored) {
    c().startSceneEffect(info, LitBy::active);
    // The completion belongs to the session in which its effect began. With the session moved from
    // 1 to 2 it is ignored outright: the spot stays, nothing is queued and no layout runs.
    blackout().session += 1;
    finishLast();
    EXPECT_TRUE(scene().spot.count(window));
    EXPECT_TRUE(scene().pendingSceneCompletions.empty());
    EXPECT_EQ(layouts(), 0);
}

TEST_F(SceneEffectsTest, OnlyTheLatestStartOfAKeyIsApplied) {
    // Custom reveals keep their own table; the starter stamps a new nonce when it starts again.
    modes.customClosing = {window};
    const std::vector<std::uint32_t>& finished = modes.customFinished;
    const SceneEffectKey key{SceneEffectKind::custom, window};
    scene().sceneEffectNonces[key] = 1;
    // The table holds one nonce for each key, so 2 replaces 1 and the completion stamped 1 no
    // longer matches.
    scene().sceneEffectNonces[key] = 2; // started again before the first run ended
    c().completeSceneEffect(SceneEffectKind::custom, window, 1, blackout().session);
    EXPECT_TRUE(finished.empty());
    c().completeSceneEffect(SceneEffectKind::custom, window, 2, blackout().session);
    EXPECT_EQ(finished, std::vector<std::uint32_t>{window});
    EXPECT_EQ(centred, 0) << "an ended reveal does not centre the kept video";
}

TEST_F(SceneEffectsTest, CompletionWhileLockedWaitsForTheFirstUnheldTransaction) {
    c().startSceneEffect(info, LitBy::active);
    blackout().screenLocked = true;
    finishLast();
    EXPECT_EQ(scene().pendingSceneCompletions.size(), 1u);
    EXPECT_TRUE(scene().spot.count(window));
    // An empty transaction is enough to work through the queue, but while the screen is locked it
    // leaves the entry in place; the same call after unlocking applies it.
    c().withWindowScene({});
    EXPECT_TRUE(scene().spot.count(window)) << "skipped while locked";
    blackout().screenLocked = false;
    c().withWindowScene({});
    EXPECT_FALSE(scene().spot.count(window));
    EXPECT_TRUE(scene().pendingSceneCompletions.empty());
}

TEST_F(SceneEffectsTest, NoEffectStartsWhenNothingWouldTurnDark) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each arrange gives one reason not to start. All cases share one fixture, so whatever an
    // arrange changes must be undone at the end of the loop, or a later case could pass for an
    // earlier case's reason.
    const std::vector<Case> cases{
        {"still lit as kept when active ends", [&] { c().lighting.kept = info; }},
        {"covered by other lit holes",
         [&] {
             const auto wall = addWindow(300, "Wall", {0, 0, 1920, 1080});
             c().lighting.alwaysLitNow = {WindowInfo{wall, 300, "Wall", {0, 0, 1920, 1080}, 0}};
         }},
        {"instant effect chosen", [&] { desk.defaults().set("wakeEffect", "instant"); }},
        {"Custom running", [&] { blackout().customRunning = true; }},
        {"see-through black", [&] { black.seeThroughOn = true; }},
        {"off the covered screens", [&] { desk.windows().moveWindow(window, {3000, 100, 800, 450}); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.arrange();
        WindowInfo w = info;
        // The window is looked up again inside the transaction because one case has moved it; the
        // bounds in info would still place it on the screen.
        c().withWindowScene([&] {
            if (auto found = c().sceneWindow(window))
                w = *found;
            c().startSceneEffect(w, LitBy::active);
        });
        EXPECT_TRUE(finishers.empty());
        EXPECT_FALSE(scene().spot.count(window));
        EXPECT_TRUE(scene().sceneEffectNonces.empty());
        EXPECT_FALSE(scene().closing.count(window));
        c().lighting.kept.reset();
        c().lighting.alwaysLitNow.clear();
        desk.windows().closeWindowsOf(300);
        blackout().customRunning = false;
        black.seeThroughOn = false;
        desk.defaults().remove("wakeEffect");
        desk.windows().moveWindow(window, info.bounds);
    }
}

TEST_F(SceneEffectsTest, TransitionThatEndsAtOnceIsNotLeftRunning) {
    black.holdTransitions = false;
    c().startSceneEffect(info, LitBy::active);
    EXPECT_FALSE(scene().spot.count(window));
    EXPECT_FALSE(scene().closing.count(window));
    // Spot and mark are gone when startSceneEffect returns, without the loop having run. The one
    // cancel is what differs from a held transition, which finishes later with none.
    EXPECT_EQ(cancels, 1);
}

TEST_F(SceneEffectsTest, LeavingTheBlackDropsPendingWork) {
    c().startSceneEffect(info, LitBy::active);
    c().dismiss("input: a key", SavedWorkFocus::clear, WakeStyle::instant);
    black.shown = false; // the fake black does not hide itself
    // The held completion arrives after the dismissal and must neither queue work nor leave a
    // nonce behind for the next black.
    finishLast();
    EXPECT_TRUE(scene().pendingSceneCompletions.empty());
    EXPECT_TRUE(scene().sceneEffectNonces.empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
