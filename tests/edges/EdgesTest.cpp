/*
 * Runs the whole edge state against a simulated desktop with scripted dock settings and a
 * simulated clock. Tests add windows, take a snapshot that sorts them into docks, menus, launchers
 * and screenshot windows, and then ask for the resulting state. From that state and the pointer
 * come the lowered band of a screen, the sliding dock or menu, and the log lines. Several tests
 * reach into the stored fields to skip a wait or plant a state, so those fields are part of what
 * the tests depend on.
 */
#include "edges/Edges.h"

#include "backends/sim/SimDesktop.h"
#include "common/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace edges_test {

// Dock settings a test scripts.
struct ScriptedDockSettings : DockSettings {
    Value values;
    // Counts the calls, so that tests can tell a fresh read from a reused result.
    int reads = 0;
    Value read() const override {
        // The interface declares read as const, hence the cast. Writing through it is defined only
        // while the settings object itself is not declared const.
        ++const_cast<ScriptedDockSettings*>(this)->reads;
        return values;
    }
};

// The edge state on the simulated desktop: one 1512 x 982 screen with a 33 pt menu strip.
class EdgesTest : public ::testing::Test {
protected:
    SimDesktop desk;
    // The screen is added while the members are being initialised, so it exists before edges is
    // built. The visible height of 949 leaves the 33 pt menu strip. Members are built in order of
    // declaration, so desk and settings must stay above edges, which is given both.
    std::uint32_t display = desk.screens().addScreenInfo(
        ScreenInfo{1, {0, 0, 1512, 982}, {0, 0, 1512, 949}, "Main", std::string("uuid-main")});
    ScriptedDockSettings settings;
    Edges edges{{desk.runLoop(), desk.screens(), desk.windows(), desk.workspace(), desk.input(), settings}};

    // The log target is shared by the whole process, so each test points it at the folder of its
    // own desktop before anything is logged.
    void SetUp() override { LogFile::configure(desk.paths().logs()); }
    void TearDown() override { LogFile::configure(""); }

    double now() { return desk.runLoop().now(); }
    EdgeScreen screen() { return Edges::screen(desk.screens().screens().front()); }
    // Takes rectangles with y growing upwards, as in the rest of the tests, and converts them for
    // the window server using the screen height of 982.
    std::uint32_t addWindow(const std::string& owner, const Rect& rect, int layer, double alpha = 1, pid_t pid = 77) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = toWindowServer(rect, 982);
        spec.layer = layer;
        spec.alpha = alpha;
        return desk.addWindow(spec);
    }
    void snapshot() {
        // The simulated time often has not moved since the last snapshot, and the rate limit would
        // then skip the read. Forgetting the last read time forces one.
        edges.fields.snapshotClock.readAt.reset();
        edges.readSystemWindows({screen()}, now(), std::nullopt);
    }
    long logCount(const std::string& prefix) const {
        std::ifstream in(LogFile::logPath());
        long n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("] " + prefix) != std::string::npos;
        return n;
    }
};

// One thirtieth of a second is about 0.0333 s, so a read after 0.02 s is refused and one after
// 0.034 s is allowed. The second argument forces a read regardless of the interval, and a clock
// that has gone back to 9 also reads instead of waiting to catch up.
TEST_F(EdgesTest, SnapshotClockReadsAtMost30TimesASecond) {
    SnapshotClock clock;
    EXPECT_TRUE(clock.shouldRead(10, false));
    EXPECT_FALSE(clock.shouldRead(10.02, false));
    EXPECT_TRUE(clock.shouldRead(10.034, false));
    EXPECT_TRUE(clock.shouldRead(10.035, true));
    EXPECT_TRUE(clock.shouldRead(9, false));
}

TEST_F(EdgesTest, DockSettingsGiveEdgeHidingAndReach) {
    struct Case {
        Value::Object values;
        DockEdge edge;
        bool hidden;
        double reach;
    };
    // The reach is 40 plus, when magnification is on, the growth from tile size to large size: 40
    // + 128 - 48 = 120. A missing large size counts as 128, giving 104 for tiles of 64, and a
    // large size below the tile size adds nothing. Values of the wrong type or an unsupported side
    // fall back to the defaults, so the text yes does not hide the dock.
    const std::vector<Case> cases{
        {{{"autohide", Value(true)}, {"orientation", Value("left")}}, DockEdge::left, true, 40},
        {{{"orientation", Value("top")}}, DockEdge::bottom, false, 40},
        {{{"magnification", Value(true)}, {"tilesize", Value(48)}, {"largesize", Value(128)}}, DockEdge::bottom, false, 120},
        {{{"magnification", Value(true)}, {"tilesize", Value(64)}}, DockEdge::bottom, false, 104},
        {{{"magnification", Value(false)}, {"tilesize", Value(48)}, {"largesize", Value(128)}}, DockEdge::bottom, false, 40},
        {{{"magnification", Value(true)}, {"tilesize", Value(64)}, {"largesize", Value(32)}}, DockEdge::bottom, false, 40},
        {{{"autohide", Value("yes")}, {"tilesize", Value("big")}}, DockEdge::bottom, false, 40},
    };
    for (const Case& c : cases) {
        edges.applyDockPreferences(Value(c.values));
        EXPECT_EQ(edges.fields.dockEdge, c.edge);
        EXPECT_EQ(edges.fields.hiddenDockEdge.has_value(), c.hidden);
        EXPECT_EQ(edges.fields.dockReach, c.reach);
    }
}

TEST_F(EdgesTest, DockSettingsAreReadOnceEveryTwoSeconds) {
    edges.readDockPreferences(100);
    edges.readDockPreferences(101.9);
    EXPECT_EQ(settings.reads, 1);
    // A time before the last read counts as expired, so a clock that jumps back does not block
    // reading.
    edges.readDockPreferences(50);
    EXPECT_EQ(settings.reads, 2);
}

TEST_F(EdgesTest, WithoutSettingsTheDockEdgeIsTheSideItsWindowSitsOn) {
    // Tall, narrow and touching x 0, so the left side is the only fitting answer.
    addWindow("tint2", {0, 200, 40, 500}, EdgeLevels::dock);
    snapshot();
    edges.applyDockPreferences(Value());
    EXPECT_EQ(edges.fields.dockEdge, DockEdge::left);
}

// Sorting depends on owner, level, size and opacity together. Firefox's popup and Rofi share a
// level, and only the owner makes one a menu and the other a launcher. Firefox's screen-sized
// window lands in neither list.
TEST_F(EdgesTest, SnapshotSortsTheSystemWindows) {
    addWindow("flameshot", {0, 0, 1512, 982}, 101, 0.005, 60);
    addWindow("Polybar", {0, 949, 1512, 33}, EdgeLevels::mainMenu, 1, 61);
    addWindow("tint2", {300, 0, 900, 60}, EdgeLevels::dock, 1, 62);
    addWindow("Firefox", {0, 0, 1512, 982}, EdgeLevels::status, 1, 63);
    const auto popup = addWindow("Firefox", {100, 600, 200, 300}, EdgeLevels::popUpMenu, 1, 63);
    const auto rofi = addWindow("Rofi", {456, 391, 600, 200}, EdgeLevels::popUpMenu, 1, 64);
    snapshot();
    EXPECT_FALSE(edges.fields.activeCaptureOverlay); // too faint to be the overlay
    EXPECT_EQ(edges.fields.snapshotMenuBarScreens, (std::set<std::string>{"1"}));
    ASSERT_EQ(edges.fields.snapshotMenus.size(), 1u);
    EXPECT_EQ(edges.fields.snapshotMenus[0].id, popup);
    ASSERT_EQ(edges.fields.snapshotLaunchers.size(), 1u);
    EXPECT_EQ(edges.fields.snapshotLaunchers[0].id, rofi);
    EXPECT_EQ(edges.currentDockPanels({screen()}).size(), 1u);
}

TEST_F(EdgesTest, AScreenshotProgramsScreenSizedWindowIsTheCaptureOverlay) {
    // The first round removes the opacity field altogether, and a window without it must count as
    // visible. The second round uses a half transparent window.
    for (const std::optional<double> alpha : {std::optional<double>(), std::optional<double>(0.5)}) {
        const auto overlay = addWindow("flameshot", {0, 0, 1512, 982}, 0, 1, 60);
        if (!alpha)
            desk.windows().eraseWindowField(overlay, WindowKeys::alpha);
        else
            desk.windows().setWindowAlpha(overlay, *alpha);
        snapshot();
        EXPECT_TRUE(edges.fields.activeCaptureOverlay);
        // The overlay covers the screen and must not also be lit as a panel.
        EXPECT_TRUE(edges.fields.screenshotLit.empty());
        desk.windows().closeWindow(overlay);
        snapshot();
        EXPECT_FALSE(edges.fields.activeCaptureOverlay);
    }
    // Two rounds, each logging one start and one end, although snapshots are taken repeatedly.
    EXPECT_EQ(logCount("edge: screenshot capture overlay active"), 2);
    EXPECT_EQ(logCount("edge: screenshot capture overlay ended"), 2);
}

// Both windows are well below screen size, so neither is the overlay and width alone decides: 700
// is too wide, while exactly 680 is still lit.
TEST_F(EdgesTest, AScreenshotPanelIsLitUpTo680PtWide) {
    const auto wide = addWindow("flameshot", {100, 100, 700, 100}, 0, 1, 60);
    const auto panel = addWindow("flameshot", {100, 300, 680, 40}, 0, 1, 60);
    snapshot();
    EXPECT_FALSE(edges.fields.screenshotLit.count("screenshot:" + std::to_string(wide)));
    EXPECT_TRUE(edges.fields.screenshotLit.count("screenshot:" + std::to_string(panel)));
}

TEST_F(EdgesTest, ADragThatStartsNearAScreenshotPanelIsFollowed) {
    // The panel's left side is at x 600, so the drags start 30 and 40 pt outside it, on either
    // side of the 36 pt limit. Each round builds its own desktop so that no drag state carries
    // over.
    for (const double distance : {30.0, 40.0}) {
        SimDesktop local;
        local.screens().addScreenInfo(ScreenInfo{1, {0, 0, 1512, 982}, {0, 0, 1512, 949}, "Main", std::nullopt});
        Edges e{{local.runLoop(), local.screens(), local.windows(), local.workspace(), local.input(), settings}};
        SimWindowSpec spec{60, "flameshot", "", toWindowServer(Rect{600, 400, 300, 100}, 982), 0};
        local.addWindow(spec);
        // Starts well away from the panel, so the 2 s that follow leave no recent hover that could
        // explain the result; only the place of the button press can.
        local.input().placePointer({300, 300});
        e.readSystemWindows({Edges::screen(local.screens().screens().front())}, local.runLoop().now(), std::nullopt);
        local.runLoop().advanceBy(2); // hovered long ago
        local.input().placePointer({600 - distance, 450});
        local.input().injectEvent({InputEventType::leftMouseDown, {600 - distance, 450}});
        local.input().injectEvent({InputEventType::leftMouseDragged, {600 - distance, 450}});
        local.runLoop().advanceBy(0.1);
        e.fields.snapshotClock.readAt.reset();
        e.readSystemWindows({Edges::screen(local.screens().screens().front())}, local.runLoop().now(), std::nullopt);
        EXPECT_EQ(e.fields.draggingScreenshot, distance < 36) << distance;
        EXPECT_EQ(e.fields.screenshotLit.count("screenshot:drag:1") > 0, distance < 36) << distance;
    }
}

// An end 3 s ahead is further than a probe may run, so the next snapshot clears it and logs the
// end instead of waiting for it.
TEST_F(EdgesTest, AProbeWhoseEndLiesTooFarAheadEndsAtOnce) {
    edges.fields.probeUntil = now() + 3;
    snapshot();
    EXPECT_FALSE(edges.fields.probeUntil.has_value());
    EXPECT_EQ(logCount("edge: Command-Space probe ended; 0 new window(s) above layer 0"), 1);
}

TEST_F(EdgesTest, TheProbeReportsWindowsThatAppearAfterTheShortcut) {
    addWindow("tint2", {300, 0, 900, 60}, EdgeLevels::dock, 1, 62);
    snapshot();
    // Windows known at this point form the baseline, so the dock added earlier is not reported.
    edges.beginSearchPanelProbe(now());
    // Registered under the pid that the new window uses. The log line then shows rofi from this
    // record, not the window's owner text Rofi.
    desk.addApp(RunningApp{64, "rofi", "Rofi"});
    addWindow("Rofi", {456, 391, 600, 200}, EdgeLevels::popUpMenu, 1, 64);
    snapshot();
    // A second look at the same window must not report it again, so the count stays at 1.
    snapshot();
    EXPECT_EQ(edges.fields.probeFound, 1);
    EXPECT_EQ(logCount("edge: new window after Command-Space: rofi pid 64 #"), 1);
    EXPECT_EQ(logCount("edge: Command-Space seen; "), 1);
}

TEST_F(EdgesTest, LoweredBandOfOneScreen) {
    const EdgeScreen s = screen();
    struct Case {
        const char* name;
        Value::Object settings;
        Point pointer;
        bool rested;
        LitRegions lit;
        std::optional<LoweredScreenBand> band;
    };
    const LitRegion dockRegion{{300, 0, 900, 100}, 0};
    const LitRegion menuRegion{{0, 949, 1512, 33}, 0};
    // The band holds a level, the height of the menu strip still kept, and flags for dock,
    // launcher and menu. The dock asks for 19 and the menu for 23; with both lit the lower one
    // wins. The kept height is 33 until the menu is revealed and 0 after that. Resting stops a
    // hidden dock from lowering the band, but a menu that is already lit still does so.
    const std::vector<Case> cases{
        {"nothing revealed", {}, {700, 500}, false, {}, std::nullopt},
        {"hidden dock, pointer near the bottom", {{"autohide", Value(true)}}, {700, 7}, false, {},
         LoweredScreenBand{19, 33, true, false, false}},
        {"hidden dock, resting", {{"autohide", Value(true)}}, {700, 7}, true, {}, std::nullopt},
        {"hidden dock, corner", {{"autohide", Value(true)}}, {10, 7}, false, {}, std::nullopt},
        {"dock and menu lit", {}, {700, 500}, false, {{"dock:1:5", dockRegion}, {"menu:1", menuRegion}},
         LoweredScreenBand{19, 0, true, false, true}},
        {"menu lit without hiding", {}, {700, 500}, true, {{"menu:1", menuRegion}}, LoweredScreenBand{23, 0, false, false, true}},
        {"hidden menu, 6 pt below the top", {{"hideMenuBar", Value(true)}}, {700, 976}, false, {},
         LoweredScreenBand{23, 0, false, false, true}},
        {"hidden menu, 7 pt below the top", {{"hideMenuBar", Value(true)}}, {700, 975}, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        settings.values = Value(c.settings);
        // Makes the stored settings look long outdated, so that each case is read afresh despite
        // the two-second interval.
        edges.fields.dockPreferencesAt = distantPast;
        // Planted directly, which avoids playing through the dwell for each case.
        edges.fields.state.lit = c.lit;
        EXPECT_EQ(edges.watchSystemUI(s, c.rested, now(), c.pointer), c.band) << c.name;
    }
}

TEST_F(EdgesTest, ALauncherAloneLowersTheBandToItsLevel) {
    addWindow("Rofi", {456, 391, 600, 200}, EdgeLevels::popUpMenu, 1, 64);
    snapshot();
    // The pointer is far from the launcher, so the window's presence alone sets the level. The
    // menu strip keeps its 33 pt.
    EXPECT_EQ(edges.watchSystemUI(screen(), false, now(), {10, 500}), (LoweredScreenBand{22, 33, false, true, false}));
}

TEST_F(EdgesTest, AHiddenDockSlidesInNearItsEdgeAndStopsFarFromIt) {
    settings.values = Value(Value::Object{{"autohide", Value(true)}});
    const std::vector<EdgeScreen> covered{screen()};
    struct Step {
        double y;
        bool sliding;
    };
    // The steps build on each other. Sliding starts at 16 pt, goes on at 100 pt because it is
    // already under way, and ends at 130 pt.
    for (const Step& step : {Step{16, true}, Step{100, true}, Step{130, false}}) {
        desk.input().placePointer({700, step.y});
        edges.refreshAtPointer(covered, now(), std::nullopt, false);
        EXPECT_EQ(edges.fields.dockSlidingScreenID.has_value(), step.sliding) << step.y;
    }
    desk.input().placePointer({700, 16});
    edges.refreshAtPointer(covered, now(), std::nullopt, false);
    // The last argument marks the pointer as rested, which ends the slide although the pointer has
    // not moved from the edge.
    edges.refreshAtPointer(covered, now(), std::nullopt, true);
    EXPECT_FALSE(edges.fields.dockSlidingScreenID.has_value());
}

TEST_F(EdgesTest, AHiddenMenuSlidesWithinItsBand) {
    settings.values = Value(Value::Object{{"hideMenuBar", Value(true)}});
    const std::vector<EdgeScreen> covered{screen()};
    struct Step {
        double below;
        bool sliding;
    };
    // Order matters here too: the slide starts 6 pt below the top, is kept down to 56 pt and ends
    // at 57 pt.
    for (const Step& step : {Step{6, true}, Step{56, true}, Step{57, false}}) {
        desk.input().placePointer({700, 982 - step.below});
        edges.refreshAtPointer(covered, now(), std::nullopt, false);
        EXPECT_EQ(edges.fields.menuSlidingScreenID.has_value(), step.sliding) << step.below;
    }
}

// The hold test is asked twice at the same point and must give the same answer, then a different
// one away from the dock. None of these calls may change the lit regions or the dwell starts, or
// asking about a click would itself reveal something.
TEST_F(EdgesTest, TheClickTestsLeaveTheStoredStateAlone) {
    addWindow("tint2", {300, 0, 900, 60}, EdgeLevels::dock, 1, 62);
    desk.input().placePointer({700, 30});
    edges.refreshAtPointer({screen()}, now(), std::nullopt, false);
    const LitRegions lit = edges.fields.state.lit;
    const auto since = edges.fields.state.since;
    EXPECT_TRUE(edges.updateDockHold({700, 30}));
    EXPECT_TRUE(edges.updateDockHold({700, 30}));
    EXPECT_FALSE(edges.updateDockHold({700, 500}));
    EXPECT_EQ(edges.fields.state.lit, lit);
    EXPECT_EQ(edges.fields.state.since, since);
}

TEST_F(EdgesTest, EdgeZonesStopRevealingOnceRestedButTheLaunchersScreenStays) {
    settings.values = Value(Value::Object{{"autohide", Value(true)}, {"hideMenuBar", Value(true)}});
    desk.input().placePointer({700, 500});
    edges.refreshAtPointer({screen()}, now(), std::nullopt, false);
    EXPECT_TRUE(edges.refreshEdgesState(now(), {700, 3}));
    // 979 is 3 pt below the top edge, matching the 3 pt above the bottom edge in the line before.
    EXPECT_TRUE(edges.refreshEdgesState(now(), {700, 979}));
    EXPECT_FALSE(edges.refreshEdgesState(now(), {700, 500}));
    edges.refreshAtPointer({screen()}, now(), std::nullopt, true);
    EXPECT_FALSE(edges.refreshEdgesState(now(), {700, 3}));
    EXPECT_FALSE(edges.refreshEdgesState(now(), {700, 979}));
    // Starting the probe makes the launcher's screen count again while the pointer is still
    // rested, so the point refused just above is now accepted.
    edges.beginSearchPanelProbe(now());
    EXPECT_TRUE(edges.refreshEdgesState(now(), {700, 979}));
}

TEST_F(EdgesTest, APointerFarFromTheEdgesTakesTheFastPath) {
    desk.input().placePointer({700, 500});
    EXPECT_FALSE(edges.refreshAtPointer({screen()}, now(), std::nullopt, false));
    // The early return comes before the dock settings are read, so a pointer in the middle of the
    // screen costs no settings lookup.
    EXPECT_EQ(settings.reads, 0);
}

TEST_F(EdgesTest, ThePointerLineIsWrittenOnlyWhenItChanges) {
    // One point left of the frame still counts as being at the edge of screen 1.
    desk.input().placePointer({-1, 500});
    edges.logEdgeState({screen()}, {}, {-1, 500});
    // Same state as the call before, so no second line may be written; the move to the middle then
    // logs exactly one line.
    edges.logEdgeState({screen()}, {}, {-1, 500});
    edges.logEdgeState({screen()}, {}, {700, 500});
    EXPECT_EQ(logCount("edge: pointer at an edge of screen 1; Dock: none"), 1);
    EXPECT_EQ(logCount("edge: pointer off the edges"), 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
