/*
 * Checks the upkeep done on a window scene: motion deadlines, covered screens, geometry tokens,
 * cache pruning, timing reports and the step of the running mode. The tests change a simulated
 * desktop, run a transaction with withWindowScene or call maintainScene directly, then read what
 * was left in scene(), in the logs or in the fakes. That state outlives a transaction, so loops
 * over cases reset what the former case left behind. Time is the fixture loop's uptime, which the
 * tests move with advanceBy, so limits can be met to the second.
 */
#include "SceneFixture.h"

namespace nokto {
namespace {
namespace scene_maintenance_test {

using SceneMaintenanceTest = SceneFixture;

// Two passes make up a case: the first meets the window at its starting place, the second finds it
// at the new one. Motion shows as a deadline later than the current uptime, and no time passes
// between the pass and the check.
TEST_F(SceneMaintenanceTest, OnlyAWindowMovingOnACoveredScreenStartsMotion) {
    desk.addScreen({1920, 0, 1920, 1080}, "Side", "uuid-side");
    // Switching Side off leaves one covered screen. Side spans x 1920 to 3840, so the case that
    // moves a window from 2100 to 2200 stays wholly on the uncovered screen.
    desk.defaults().set("monitorsOff", Value("Side"));
    ASSERT_EQ(c().sceneCoveredScreens().size(), 1u);
    // A reference into the fake, so assigning to it inside the loop changes what the next pass
    // sees.
    bool& capture = edges.captureOverlay;
    black.shown = true;
    // An always-lit app runs: a window that moves may come into the light, so moves are followed.
    desk.addApp({300, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
    struct Case {
        const char* name;
        std::string owner;
        int layer;
        WindowRect from, to;
        bool captureOverlay;
        // windowMoving is the expected state of windowGeometryMovingUntil, pulses that of
        // geometryMovingUntil. They differ in the capture overlay case: the move is noted there,
        // but the second deadline stays unset.
        bool windowMoving, pulses;
        // The first five cases leave this out and so keep the notes app always lit; the last one
        // overrides it.
        const char* alwaysLit = "org.example.notes";
    };
    const WindowRect a{100, 100, 400, 300};
    const WindowRect b{140, 100, 400, 300};
    const std::vector<Case> cases{
        {"ordinary move", "Editor", 0, a, b, false, true, true},
        {"screenshot tool", "Screenshot", 0, a, b, false, false, false},
        {"layer 24", "Menu", 24, a, b, false, false, false},
        {"uncovered screen only", "Editor", 0, {2100, 100, 400, 300}, {2200, 100, 400, 300}, false, false, false},
        {"capture overlay active", "Editor", 0, a, b, true, true, false},
        {"nothing a move can light", "Editor", 0, a, b, false, false, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        desk.defaults().set("alwaysLitApps", Value(std::string(k.alwaysLit)));
        // Forgets the places seen in the former case. Together with the two deadlines put back to
        // -1 this gives each case a fresh start, and a deadline still below zero after the first
        // pass proves that meeting a window did not set it.
        c().resetGeometryStats();
        scene().windowGeometryMovingUntil = -1;
        scene().geometryMovingUntil = -1;
        capture = k.captureOverlay;
        const auto n = addWindow(100, k.owner, k.from, k.layer);
        c().withWindowScene({});
        EXPECT_LT(scene().windowGeometryMovingUntil, 0) << "first sight is no motion";
        desk.windows().moveWindow(n, k.to);
        c().withWindowScene({});
        EXPECT_EQ(scene().windowGeometryMovingUntil > loop().uptime(), k.windowMoving);
        EXPECT_EQ(scene().geometryMovingUntil > loop().uptime(), k.pulses);
        // Without this the next case would run with two windows, and the older one could account
        // for the motion.
        desk.windows().closeWindow(n);
    }
}

// The settings pile up through the test instead of being reset, so each step also shows which
// setting wins over the ones before it.
TEST_F(SceneMaintenanceTest, TheCoveredScreensFollowEachChangeOfTheirSettingsAndDisplaysAtTheNextAsk) {
    // Asks anew at each call and keeps the order of the answer, which the mainScreen step depends
    // on.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const ScreenInfo& s : c().sceneCoveredScreens())
            out.push_back(s.name);
        return out;
    };
    const std::uint32_t side = desk.addScreen({1920, 0, 1920, 1080}, "Side", "uuid-side");
    EXPECT_EQ(names(), (std::vector<std::string>{"Display", "Side"}));
    // Each change is asked about at once, in the same step, with no notice delivered in between.
    desk.defaults().set("monitorsOff", Value("Side"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Display"}));
    // monitorsOff still holds Side here, so an entry in monitorsOn outranks it. The screen is
    // named by its display UUID this time, which works as well as its name.
    desk.defaults().set("monitorsOn", Value("displayUUID:uuid-side"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Display", "Side"}));
    // Changes the order and not the set: the main screen moves to the front.
    desk.defaults().set("mainScreen", Value("Side"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Side", "Display"}));
    // The settings still call Side switched on and main. A screen that is gone is left out all the
    // same.
    desk.removeScreen(side);
    EXPECT_EQ(names(), (std::vector<std::string>{"Display"}));
}

// The window goes from a to another place and back to a. Its last token has the bounds of the
// first but a higher generation, so work begun at the first visit cannot pass for current.
TEST_F(SceneMaintenanceTest, TokensRiseWithEveryNewPlaceAndOnlyTheLatestIsCurrent) {
    black.shown = true;
    const WindowRect a{100, 100, 400, 300};
    const auto n = addWindow(100, "Editor", a);
    WindowGeometryRevision::Token first;
    WindowGeometryRevision::Token again;
    c().withWindowScene([&] { first = scene().geometryRevision.current.at(n); });
    desk.windows().moveWindow(n, {300, 100, 400, 300});
    c().withWindowScene({});
    // The stamps can be read after the transaction has ended, while isTokenCurrent needs one that
    // is running, as the check for "no transaction" below shows.
    const auto second = scene().geometryRevision.current.at(n);
    desk.windows().moveWindow(n, a);
    c().withWindowScene([&] {
        again = scene().geometryRevision.current.at(n);
        // The window stands at the very bounds of this token again, so it is the generation that
        // rules it out.
        EXPECT_FALSE(c().isTokenCurrent(first));
        EXPECT_TRUE(c().isTokenCurrent(again));
    });
    EXPECT_LT(first.generation, second.generation);
    EXPECT_LT(second.generation, again.generation);
    EXPECT_EQ(again.bounds, first.bounds);
    EXPECT_FALSE(c().isTokenCurrent(again)) << "no transaction";
    desk.windows().closeWindow(n);
    // The pass over the new list takes the closed window's stamp away, so even its latest token
    // stops being current.
    c().withWindowScene([&] { EXPECT_FALSE(c().isTokenCurrent(again)); });
    EXPECT_FALSE(scene().geometryRevision.current.count(n));
}

TEST_F(SceneMaintenanceTest, APassOverTheSameSceneDropsAndMendsStampsMadeElsewhere) {
    black.shown = true;
    const WindowRect a{100, 100, 400, 300};
    const auto n = addWindow(100, "Editor", a);
    c().withWindowScene([&] {
        // The map is held by reference and shows what each pass does to it, while first below is a
        // copy and keeps the old generation to compare with.
        auto& stamps = scene().geometryRevision.current;
        const auto first = stamps.at(n);
        // Between two passes over the one scene, a window it does not hold is stamped elsewhere...
        scene().geometryRevision.stamp(9999, 7, {0, 0, 10, 10});
        c().maintainScene(false, false);
        EXPECT_FALSE(stamps.count(9999));
        EXPECT_EQ(stamps.at(n), first) << "an unchanged window keeps its token";
        // ...and then this window at another place: the scene's place comes back with a new token.
        scene().geometryRevision.stamp(n, 100, {5, 5, 10, 10});
        c().maintainScene(false, false);
        EXPECT_EQ(stamps.at(n).bounds, a);
        // The old token is not revived: a reader who saw the foreign stamp in between must be able
        // to tell that the place was set again.
        EXPECT_GT(stamps.at(n).generation, first.generation);
        // Motion is judged by the previous places and not by the stamps, so mending a stamp does
        // not count as a move.
        EXPECT_LT(scene().windowGeometryMovingUntil, 0) << "nothing moved";
        // Cleared statistics take the previous places from the scene again.
        c().resetGeometryStats();
        c().maintainScene(false, false);
        EXPECT_EQ(scene().geometryPreviousBounds.count(n), 1u);
    });
}

// The step counter is set by hand: 40 and 80 are multiples of forty and prune, 41 does not.
TEST_F(SceneMaintenanceTest, CachesArePrunedToLiveWindowsEveryFortiethStep) {
    black.shown = true;
    const auto live = addWindow(100, "Editor", {0, 0, 500, 500});
    const std::uint32_t gone = 9999;
    // Plants the stale id again before each case. Otherwise the cache emptied at step 40 would
    // still be empty at 41 and the check there would fail.
    const auto fill = [&] {
        scene().screenOverlayIDs = {gone};
        modes.prunedTo.clear();
    };
    struct Case {
        long tick;
        bool pruned;
    };
    for (const Case& k : {Case{40, true}, Case{41, false}, Case{80, true}}) {
        fill();
        scene().tick = k.tick;
        c().withWindowScene({});
        EXPECT_EQ(scene().screenOverlayIDs.empty(), k.pruned) << k.tick;
        // The companion rule's memory is the modes' own: they prune it to the listed windows.
        ASSERT_EQ(modes.prunedTo.size(), k.pruned ? 1u : 0u) << k.tick;
        if (k.pruned) {
            EXPECT_TRUE(modes.prunedTo[0].count(live) && !modes.prunedTo[0].count(gone)) << k.tick;
        }
    }
    fill();
    // An empty list says nothing about which windows live, so neither the overlay ids nor the
    // modes' memory may be touched by it.
    c().pruneWindowIDCaches({});
    EXPECT_EQ(scene().screenOverlayIDs.size(), 1u) << "an empty list prunes nothing";
    EXPECT_TRUE(modes.prunedTo.empty());
}

TEST_F(SceneMaintenanceTest, TimingReportIsSilentAtFirstThenCoversEveryPassSinceIt) {
    black.shown = true;
    c().withWindowScene({});
    EXPECT_FALSE(logged("geometry: "));
    // The first pass opens the reporting period and is not counted as a frame in it.
    EXPECT_EQ(scene().geometryFrames, 0);
    // The steps add up to 119 s, one short of the 120 s after which a report is due even if
    // nothing notable happened. The pass at 120 s is the fourth counted one, after those at 10, 60
    // and 119.
    for (double step : {10.0, 50.0, 59.0}) {
        loop().advanceBy(step);
        c().withWindowScene({});
    }
    EXPECT_FALSE(logged("geometry: ")) << "nothing notable within 120 s";
    loop().advanceBy(1.0);
    c().withWindowScene({});
    ASSERT_EQ(logs().size(), 1u);
    // The simulated clock stands still while a pass runs, hence the zero times.
    EXPECT_EQ(logs().front(), "geometry: 4 frames/120.0s, mean 0.00ms, max 0.00ms, sample 0.00ms (max 0.00ms, 4 reads) "
                            "(motion display-paced, requested <=60Hz); backing sampled 0, ordered 0, skipped 0");
    EXPECT_EQ(scene().geometryFrames, 0);
}

TEST_F(SceneMaintenanceTest, BackingReorderingIsReportedAfterTenSeconds) {
    black.shown = true;
    // The counters only grow in this test, and the report gives their growth since the first pass:
    // 9 - 5 = 4 sampled, 3 - 1 = 2 ordered, 2 - 2 = 0 skipped.
    BackingOrderStats& stats = black.backingStats;
    stats = {5, 1, 2};
    c().withWindowScene({});
    stats = {9, 3, 2};
    loop().advanceBy(10);
    c().withWindowScene({});
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs().front().find("backing sampled 4, ordered 2, skipped 0"), std::string::npos) << logs().front();
}

TEST_F(SceneMaintenanceTest, WorkFocusSpotOfAClosedWindowEndsInTheSamePass) {
    black.shown = true;
    blackout().workFocus.on = true;
    setFocusExitsLive(true);
    const auto stays = addWindow(100, "Editor", {0, 0, 500, 500});
    // This window is never added to the desktop, so the pass finds a spot whose window is missing
    // from the list.
    const WindowInfo closed{4711, 200, "Notes", {600, 0, 300, 300}, 0};
    scene().spot[closed.id] = {closed, 0};
    // Recorded with 400 by 400 although the desktop has it at 500 by 500, so the same pass has one
    // spot to end and another to update.
    scene().spot[stays] = {WindowInfo{stays, 100, "Editor", {0, 0, 400, 400}, 0}, 0};
    int cancels = 0;
    scene().closing[closed.id] = [&] { ++cancels; };
    c().withWindowScene({});
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(scene().spot.count(closed.id));
    EXPECT_FALSE(scene().closing.count(closed.id));
    EXPECT_EQ(scene().spot.at(stays).w.bounds, (WindowRect{0, 0, 500, 500})) << "a moved spot takes its new place";
    // Both changes are covered by a single layout.
    EXPECT_EQ(layouts(), 1);
}

TEST_F(SceneMaintenanceTest, APassInsideAPassReturnsAtOnce) {
    black.shown = true;
    // Calls back into maintainScene from the middle of a pass. If the inner call did not return at
    // once, it would reach this hook again and recurse without end.
    video.duringPass = [&] { c().maintainScene(true, false); };
    c().withWindowScene({});
    EXPECT_EQ(video.passes, 1);
    EXPECT_FALSE(scene().geometryUpdating);
}

// The cases fix the order of precedence: Custom comes before Work Focus, and following comes last.
// While the focus exits are not live, no mode is called even though two are marked as running.
TEST_F(SceneMaintenanceTest, ModeUpkeepFollowsTheRunningMode) {
    black.shown = true;
    std::vector<std::string>& calls = modes.calls;
    desk.defaults().set("spotlight", true);
    struct Case {
        bool live, custom, work;
        const char* expected;
    };
    for (const Case& k : {Case{false, true, true, ""}, Case{true, true, true, "custom force"},
                          Case{true, false, true, "work"}, Case{true, false, false, "follow force"}}) {
        setFocusExitsLive(k.live);
        blackout().customRunning = k.custom;
        blackout().workFocus.on = k.work;
        calls.clear();
        c().maintainScene(true, false);
        EXPECT_EQ(calls.empty() ? std::string() : calls.front(), k.expected);
        // The modes exclude each other, so one pass steps at most one of them.
        EXPECT_LE(calls.size(), 1u);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
