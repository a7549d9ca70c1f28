/*
 * Drives the program's own screen edges on a simulated desktop and reads the outcome from the
 * overlay's band levels, rendered pixels, the log and the capture state. pointerAt() places the
 * pointer and runs one reveal step by hand; dwell and linger are timed between steps, so the tests
 * step, advance the clock and step again. Further groups cover the Command-Space launcher, the
 * screenshot keys and tools that hold the black, typing on a partly covered desktop, and how long
 * a read of the windows is reused. Rects count y from the bottom, pixels from the top.
 */
#include "../blackout/BlackoutFixture.h"

#include "edges/ProgramScreenEdges.h"
#include "edges/ScreenshotKeys.h"

namespace nokto {
namespace {
namespace screen_edges_program_test {

constexpr std::uint32_t black = packArgb(255, 0, 0, 0);

// The program with its own screen edges (the other neighbours faked as for the black-out tests), on one
// 1000 x 800 screen with a dock along the bottom.
class ScreenEdgesProgramTest : public BlackoutFixture {
protected:
    Providers fakes() override {
        return {.modes = &modes, .activity = &activity, .accessibility = &accessibility, .windows = &windows};
    }

    // The base class's part comes first because the dock is added to its desk.
    void SetUp() override {
        BlackoutFixture::SetUp();
        SimWindowSpec spec;
        spec.pid = 90;
        spec.owner = "tint2";
        // Counted from the top the dock fills rows 760 to 800, which is why the tests look at
        // pixel (500, 780) while the pointer goes to (500, 20).
        spec.bounds = toWindowServer(Rect{300, 0, 400, 40}, 800);
        spec.layer = WindowLayers::dock;
        spec.color = {0.9, 0.5, 0.1, 1};
        dock = desk.addWindow(spec);
        desk.input().placePointer({500, 400});
    }

    // Gives a focus black-out; without the spotlight setting performBlackOutNow() gives the away
    // black-out used in other tests. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void focusBlackOut() {
        set("spotlight", Value(true));
        ASSERT_TRUE(c().focusExitsLive());
        c().performBlackOutNow();
        ASSERT_TRUE(c().isBlackShown());
        advance(1);
    }
    void pointerAt(Point p) {
        desk.input().placePointer(p);
        c().screenEdges().revealEdgeAtPointer(now());
    }
    // The overlay has no entry for a display whose band is not lowered; nullopt keeps that apart
    // from every real level.
    std::optional<int> bandLevel() {
        const auto it = overlay->loweredLevels.find(mainDisplay);
        return it == overlay->loweredLevels.end() ? std::nullopt : std::optional<int>(it->second.level);
    }
    std::uint32_t shown(int x, int yFromTop) { return desk.render().pixel(x, yFromTop); }

    std::uint32_t dock = 0;
};

TEST_F(ScreenEdgesProgramTest, ThePointerAtTheDockLowersTheBandAfterTheDwellAndRaisesItAfterTheLinger) {
    focusBlackOut();
    EXPECT_EQ(shown(500, 780), black);
    // The first step only starts the dwell; the second, 0.31 s later, finds it complete and lowers
    // the band.
    pointerAt({500, 20});
    EXPECT_EQ(bandLevel(), std::nullopt);
    advance(0.31);
    pointerAt({500, 20});
    EXPECT_EQ(bandLevel(), 19);
    EXPECT_NE(shown(500, 780), black); // the dock shows over the black
    EXPECT_EQ(shown(500, 300), black); // the rest stays black
    // Leaving works the same way: this step starts the linger, and the one 1.05 s later raises the
    // band.
    pointerAt({500, 400});
    advance(1.05);
    pointerAt({500, 400});
    EXPECT_EQ(bandLevel(), std::nullopt);
    EXPECT_EQ(shown(500, 780), black);
}

TEST_F(ScreenEdgesProgramTest, ReachingTheDockDropsOnlyFreshlyHoveredFollowSpots) {
    set("followTrigger", Value("hover"));
    focusBlackOut();
    struct Case {
        const char* name;
        double litAgo;
        bool dropped;
    };
    const std::vector<Case> cases{{"lit 0.3 s before", 0.3, true}, {"lit 0.7 s before", 0.7, false}};
    for (const Case& k : cases) {
        // Starts each row afresh, so that the band is lowered anew and the spot is judged at that
        // moment.
        c().screenEdges().reset();
        pointerAt({500, 400});
        pointerAt({500, 20});
        advance(0.31);
        const WindowInfo w{777, 77, "Editor", toWindowServer(Rect{100, 300, 300, 200}, 800), 0};
        // The spot goes straight into the scene, dated back from the moment of the reveal and not
        // from the pointer's arrival at the dock. The two rows place the age limit between 0.3 and
        // 0.7 s.
        c().scene.spot[w.id] = SpotEntry{w, now() - k.litAgo};
        pointerAt({500, 20});
        ASSERT_EQ(bandLevel(), 19) << k.name;
        EXPECT_EQ(c().scene.spot.count(w.id) == 0, k.dropped) << k.name;
        c().scene.spot.clear();
    }
    // One line for two rows: the spot that was kept must not be logged as cleared.
    EXPECT_EQ(logCount("edge: cleared freshly hovered spot Editor #777 during Dock/launcher reveal"), 1);
}

TEST_F(ScreenEdgesProgramTest, AnAwayBlackOutLowersNothing) {
    c().performBlackOutNow();
    ASSERT_TRUE(c().isBlackShown());
    // The same steps lower the band in a focus black-out; here no display at all may have an
    // entry.
    pointerAt({500, 20});
    advance(0.31);
    pointerAt({500, 20});
    EXPECT_TRUE(overlay->loweredLevels.empty());
}

TEST_F(ScreenEdgesProgramTest, ThePointerStepOpensItsOwnSceneOnceWhenNoneIsOpen) {
    focusBlackOut();
    ASSERT_FALSE(c().scene.geometrySnapshot != nullptr);
    pointerAt({500, 20});
    advance(0.31);
    pointerAt({500, 20});
    EXPECT_EQ(bandLevel(), 19);
    // A scene that the step opened for itself must be closed again by its end, or later code would
    // work from an old snapshot.
    EXPECT_FALSE(c().scene.geometrySnapshot != nullptr);
}

TEST_F(ScreenEdgesProgramTest, CommandSpaceLowersTheBandOfThePointersScreenForTheLauncher) {
    focusBlackOut();
    desk.input().placePointer({500, 400});
    // The pointer is far from the dock and no dwell passes: the key press alone lowers the band at
    // once, to 22 where the dock gets 19.
    desk.input().pressKey(KeyCode::space, modifierCommand);
    EXPECT_TRUE(logged("edge: Command-Space seen; "));
    EXPECT_EQ(bandLevel(), 22);
    EXPECT_TRUE(c().screenEdges().launcherOrMenuActive());
    // The shortcut itself must not count as typing.
    EXPECT_FALSE(c().screenEdges().typedWithinASecond());
    advance(1.3);
    EXPECT_FALSE(c().screenEdges().launcherOrMenuActive());
}

TEST_F(ScreenEdgesProgramTest, OnlyCommandAloneWithSpaceIsTheShortcut) {
    focusBlackOut();
    // An added Shift or Option, or Control in place of Command, makes it a different shortcut.
    for (const std::uint32_t modifiers : {modifierCommand | modifierShift, modifierCommand | modifierOption, std::uint32_t(modifierControl)})
        EXPECT_FALSE(c().screenEdges().noteCommandSpace(KeyCode::space, modifiers, false));
    EXPECT_TRUE(c().screenEdges().noteCommandSpace(KeyCode::space, modifierCommand, false));
    EXPECT_TRUE(c().screenEdges().noteCommandSpace(KeyCode::space, modifierCommand, true));
    advance(0.2);
    c().screenEdges().commandSpaceSeen();
    advance(0.1);
    c().screenEdges().commandSpaceSeen();
    // Two accepted calls at one moment, another 0.2 s later and a last one 0.1 s after that give
    // two lines in all, so close repeats are not logged each time.
    EXPECT_EQ(logCount("edge: Command-Space seen; "), 2);
}

TEST_F(ScreenEdgesProgramTest, ScreenshotChords) {
    struct Case {
        std::uint16_t key;
        std::uint32_t modifiers;
        bool chord;
    };
    // The 4 needs Command and Shift together, and an added Control does not spoil the chord. Print
    // needs no modifier and tolerates them.
    const std::vector<Case> cases{{KeyCode::digit4, modifierCommand | modifierShift, true},
                                  {KeyCode::digit4, modifierCommand | modifierShift | modifierControl, true},
                                  {KeyCode::digit4, modifierCommand, false},
                                  {KeyCode::digit4, modifierShift, false},
                                  {printScreenKeyCode, modifierNone, true},
                                  {printScreenKeyCode, modifierShift | modifierControl, true}};
    // Inside this loop c is the row and hides the fixture's c(); loops that need the fixture's
    // method name their row differently.
    for (const Case& c : cases)
        EXPECT_EQ(isScreenshotChord(c.key, c.modifiers), c.chord) << c.key << " " << c.modifiers;
}

TEST_F(ScreenEdgesProgramTest, ScreenshotKeysHoldTheBlackTwoSecondsAfterTheLastChord) {
    c().performBlackOutNow();
    ASSERT_TRUE(c().isBlackShown());
    ScreenEdges& edges = c().screenEdges();
    edges.screenshotKeysHold();
    const WallTime start = *state().captureStart;
    EXPECT_EQ(state().captureUntil, start + 2);
    EXPECT_EQ(logCount("screenshot keys: the black stays"), 1);
    advance(1);
    edges.screenshotKeysHold();
    EXPECT_EQ(*state().captureStart, start);
    // The second chord comes at start + 1 and moves the end to start + 1 + 2. The start must stay
    // put, because the thirty-second limit is measured from it.
    EXPECT_EQ(state().captureUntil, start + 3);
}

TEST_F(ScreenEdgesProgramTest, AToolKeptOpenHoldsTheBlackAtMostThirtySeconds) {
    c().performBlackOutNow();
    ASSERT_TRUE(c().isBlackShown());
    ScreenEdges& edges = c().screenEdges();
    // The tool has to open after the black-out, since one that is already open then gives no hold.
    desk.addApp(RunningApp{55, "flameshot", "flameshot"});
    edges.updateScreenshotTool();
    const WallTime start = *state().captureStart;
    EXPECT_EQ(logCount("screenshot tool open: the black stays"), 1);
    for (int i = 0; i < 29; ++i) {
        advance(1);
        edges.updateScreenshotTool();
    }
    // Keys pressed at start + 29 would hold the black for two seconds, until start + 31; the limit
    // cuts that off at start + 30.
    edges.screenshotKeysHold();
    EXPECT_EQ(*state().captureStart, start);
    EXPECT_TRUE(c().capturingKeys(start + 29.9));
    EXPECT_FALSE(c().capturingKeys(start + 30.1));
}

TEST_F(ScreenEdgesProgramTest, AClickInAnOpenToolAfterTheLoopStalledKeepsTheBlack) {
    c().performBlackOutNow();
    advance(1);
    desk.addApp(RunningApp{55, "flameshot", "flameshot"});
    // The test does not call updateScreenshotTool() here, so the program's own loop has to notice
    // the tool.
    advance(0.5);
    ASSERT_EQ(logCount("screenshot tool open: the black stays"), 1);
    // Longer than the hold lasts between two renewals.
    loop().block(1.5);
    // By the clock the hold has run out, although the tool is still open.
    desk.click({500, 400});
    advance(0.2);
    EXPECT_TRUE(c().isBlackShown());
    // A black that was lifted and then drawn again would pass the line above, so the log is
    // checked as well.
    EXPECT_EQ(logCount("dismissed ("), 0);
}

TEST_F(ScreenEdgesProgramTest, ScreenshotToolsAreKnownByNameOrAppIdInAnyCase) {
    struct Case {
        pid_t pid;
        const char* appId;
        const char* name;
        bool tool;
    };
    // The helper's longer name and the shortened one must not match, so sharing a part of a tool's
    // name is not enough. Empty names match nothing.
    const std::vector<Case> cases{{61, "org.flameshot.Flameshot", "Flameshot", true},
                                  {62, "SPECTACLE", "Screenshot", true},
                                  {63, "gnome-screenshot-helper", "gnome-screenshot-helper", false},
                                  {64, "scro", "scro", false},
                                  {65, "", "", false}};
    // Vectors compare element by element, so the processes must also come back in this order.
    std::vector<std::int32_t> expected;
    for (const Case& app : cases) {
        desk.addApp(RunningApp{app.pid, app.appId, app.name});
        if (app.tool)
            expected.push_back(app.pid);
    }
    EXPECT_EQ(c().screenEdges().captureToolProcesses(), expected);
}

TEST_F(ScreenEdgesProgramTest, AScreenshotProgramOpenAtTheBlackOutGivesNoHoldUntilReopened) {
    desk.addApp(RunningApp{55, "flameshot", "flameshot"});
    c().performBlackOutNow();
    EXPECT_TRUE(logged("screenshot tool already open at the black-out: no hold, a touch lifts the black"));
    ScreenEdges& edges = c().screenEdges();
    edges.updateScreenshotTool();
    // The tool is running and has just been looked at, yet no hold may have begun.
    EXPECT_FALSE(state().captureStart.has_value());
    desk.workspace().quitApp(55);
    edges.updateScreenshotTool();
    // The second look finds the tool still gone and must not log its closing again.
    edges.updateScreenshotTool();
    EXPECT_EQ(logCount("screenshot tool closed: a touch lifts the black again"), 1);
    // A new process of the same tool counts as opened during the black-out and gets a hold.
    desk.addApp(RunningApp{56, "flameshot", "flameshot"});
    edges.updateScreenshotTool();
    EXPECT_TRUE(state().captureStart.has_value());
    EXPECT_TRUE(logged("screenshot tool open: the black stays"));
}

TEST_F(ScreenEdgesProgramTest, PrintKeepsAClickFromLiftingAnAwayBlack) {
    c().performBlackOutNow();
    advance(1);
    desk.input().pressKey(printScreenKeyCode);
    EXPECT_TRUE(logged("screenshot keys: the black stays"));
    // Calls the black's click handling directly, at a moment well within the two seconds of the
    // key's hold.
    c().blackClicked({500, 400});
    advance(0.2);
    EXPECT_TRUE(c().isBlackShown());
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace screen_edges_program_test {

TEST_F(ScreenEdgesProgramTest, AScreenshotPanelOpenedInAnAwayBlackShowsThrough) {
    c().performBlackOutNow();
    advance(1);
    desk.addApp(RunningApp{55, "flameshot", "flameshot"});
    SimWindowSpec spec;
    spec.pid = 55;
    spec.owner = "flameshot";
    // Counted from the top the panel covers rows 380 to 500, so its centre is pixel (550, 440).
    spec.bounds = toWindowServer(Rect{400, 300, 300, 120}, 800);
    spec.layer = WindowLayers::panel;
    spec.color = {0.1, 0.8, 0.1, 1};
    desk.addWindow(spec);
    advance(1);
    EXPECT_TRUE(logged("screenshot tool open: the black stays"));
    const auto regions = c().screenEdges().litRegions();
    ASSERT_EQ(regions.size(), 1u);
    // The parentheses keep the macro from splitting the braced Rect at its commas.
    EXPECT_EQ(regions[0].rect, (Rect{400, 300, 300, 120}));
    EXPECT_NE(shown(550, 440), black);
    EXPECT_EQ(shown(100, 100), black);
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace screen_edges_program_test {

TEST_F(ScreenEdgesProgramTest, ScopedTypingCountsOnlyForAFrontWindowOnACoveredScreen) {
    state().scoped = true;
    // Only the left half of the 1000 point screen is covered.
    state().coveredFrames = {{0, 0, 500, 800}};
    ScreenEdges& edges = c().screenEdges();
    struct Case {
        const char* name;
        std::optional<Rect> frontWindow; // none: no front app at all
        bool covered;
    };
    const std::vector<Case> cases{{"front window on the covered half", Rect{100, 100, 200, 200}, true},
                                  {"front window on the uncovered half", Rect{600, 100, 200, 200}, false},
                                  {"no front app", std::nullopt, true}};
    pid_t pid = 300;
    for (const Case& k : cases) {
        // Each row gets its own process, so in the last row pid - 1 is the app that the row before
        // brought to the front.
        ++pid;
        if (k.frontWindow) {
            desk.addApp(RunningApp{pid, "org.example.editor", "Editor"});
            addWindow(*k.frontWindow, pid, "Editor");
            desk.workspace().activateApp(pid);
        } else {
            desk.workspace().quitApp(pid - 1);
            // The remembered front app has to go too, so that none is left to judge by.
            c().status.lastFrontApp.reset();
        }
        // Outlasts the half second for which an answer about the front window is kept, so no row
        // gets the answer of the row before.
        advance(0.6);
        // Cleared after the advance and right before the call, so that a mark equal to the present
        // uptime can only come from this call.
        state().coveredInput = distantPast;
        edges.frontAppOnCoveredScreen(std::nullopt);
        EXPECT_EQ(state().coveredInput == uptime(), k.covered) << k.name;
    }
}

TEST_F(ScreenEdgesProgramTest, TheFrontWindowAnswerIsKeptHalfASecond) {
    state().scoped = true;
    state().coveredFrames = {{0, 0, 500, 800}};
    desk.addApp(RunningApp{301, "org.example.editor", "Editor"});
    const auto window = addWindow({600, 100, 200, 200}, 301, "Editor");
    desk.workspace().activateApp(301);
    advance(0.1);
    ScreenEdges& edges = c().screenEdges();
    // This look stores the answer for the uncovered half; moving the window then makes that answer
    // out of date.
    edges.frontAppOnCoveredScreen(std::nullopt);
    desk.windows().moveWindow(window, toWindowServer(Rect{100, 100, 200, 200}, 800));
    advance(0.3);
    state().coveredInput = distantPast;
    edges.frontAppOnCoveredScreen(std::nullopt);
    // At 0.3 s after the look the old answer still stands; at 0.3 + 0.3 = 0.6 s the window is
    // looked up again.
    EXPECT_EQ(state().coveredInput, distantPast);
    advance(0.3);
    edges.frontAppOnCoveredScreen(std::nullopt);
    EXPECT_EQ(state().coveredInput, uptime());
}

// Another workspace came to the front: the last read of the system's windows no longer counts, whatever
// its age, and the next look reads them again.
TEST_F(ScreenEdgesProgramTest, AWorkspaceSwitchMakesTheNextLookReadTheSystemWindowsAgain) {
    focusBlackOut();
    // A cast to a reference throws when the type does not fit, so the test fails at once if the
    // program runs other screen edges.
    auto& edges = dynamic_cast<ProgramScreenEdges&>(c().screenEdges()).edges();
    pointerAt({500, 400});
    const std::optional<double> firstRead = edges.fields.snapshotClock.readAt;
    ASSERT_TRUE(firstRead.has_value());
    advance(0.01); // within the 1/30 s in which a read is not repeated
    pointerAt({500, 400});
    ASSERT_EQ(edges.fields.snapshotClock.readAt, firstRead);

    desk.workspace().postWorkspaceEvent(WorkspaceEvent::activeSpaceChanged);
    // Lets the posted event reach the program before the next step.
    loop().runUntilIdle();
    pointerAt({500, 400});
    // The first read lies at least 0.01 s back, so a time equal to now() can only come from a new
    // read.
    EXPECT_EQ(edges.fields.snapshotClock.readAt, std::optional<double>(now()));
}

} // namespace
} // anonymous namespace
} // namespace nokto
