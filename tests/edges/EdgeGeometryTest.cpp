/*
 * Checks the geometry behind the screen edges: which screen a point is on, where the dock and menu
 * strips lie, and which rectangles or window levels follow from them. Most of it is plain input
 * and output on two screens placed side by side. The dock hold and the launcher watch at the end
 * keep state between calls, so the order of their steps matters.
 */
#include "edges/DockPanels.h"
#include "edges/EdgeGeometry.h"
#include "edges/LauncherWatch.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace edge_geometry_test {

using namespace EdgeGeometry;

// Rectangles have y growing upwards, so the menu strip is at the high end. The two frames share
// the seam at x 1512.
const EdgeScreen left{"1", {0, 0, 1512, 982}, 33, 1};
const EdgeScreen right{"2", {1512, 0, 1920, 1080}, 30, 2};

// A point on the seam lies on both frames and goes to the right-hand screen. The outer right edge,
// 1512 + 1920 = 3432, and the top edge at 982 still count as inside.
TEST(EdgeGeometryTest, ScreenUnderAPointTakesTheRightHandSeamAndTheEdges) {
    const std::vector<EdgeScreen> both{left, right};
    EXPECT_EQ(screenIDAt(both, {1512, 500}), "2");
    EXPECT_EQ(screenIDAt(both, {3432, 500}), "2");
    EXPECT_EQ(screenIDAt(both, {100, 982}), "1");
    EXPECT_EQ(screenIDAt(both, {5000, 500}), std::nullopt);
}

// The inset is the frame's top minus the visible top: 982 - 945 = 37. With no inset the height
// falls back to 30.
TEST(EdgeGeometryTest, MenuHeightIsTheTopInsetAtLeast30) {
    EXPECT_EQ(menuBarHeight({0, 0, 1512, 982}, {0, 0, 1512, 982}), 30);
    EXPECT_EQ(menuBarHeight({0, 0, 1512, 982}, {0, 0, 1512, 945}), 37);
}

// The strip is 2 pt deep. On a side 800 long, 800 - 48 leaves 752; a width of 40 is less than the
// two margins and gives 0, not a negative width.
TEST(EdgeGeometryTest, DockStripLeaves24PtAtBothEnds) {
    EXPECT_EQ(edgeStrip(DockEdge::bottom, {0, 0, 40, 500}), (Rect{24, 0, 0, 2}));
    EXPECT_EQ(edgeStrip(DockEdge::left, {0, 0, 1000, 800}), (Rect{0, 24, 2, 752}));
    EXPECT_EQ(edgeStrip(DockEdge::right, {0, 0, 1000, 800}), (Rect{998, 24, 2, 752}));
}

// Only a screen beyond that same side makes an edge inner; one stacked above leaves the right edge
// outer.
TEST(EdgeGeometryTest, AnEdgeWithAScreenBeyondItIsInner) {
    const EdgeScreen above{"3", {0, 982, 1512, 900}, 30, 3};
    EXPECT_FALSE(dockEdgeIsOuter(left, DockEdge::right, {left, right}));
    EXPECT_TRUE(dockEdgeIsOuter(left, DockEdge::right, {left, above}));
    EXPECT_TRUE(dockEdgeIsOuter(left, DockEdge::left, {left, right}));
    EXPECT_TRUE(dockEdgeIsOuter(left, DockEdge::bottom, {left, right}));
}

TEST(EdgeGeometryTest, DockCanvasesMatchAScreenWithin2PtAndShow) {
    struct Case {
        Rect rect;
        double alpha;
        bool canvas;
    };
    const std::vector<Case> cases{{{0, 0, 1512, 982}, 1, true},
                                  {{1.5, 0, 1512, 982}, 1, true},
                                  {{3, 0, 1512, 982}, 1, false},
                                  {{0, 0, 1512, 982}, 0.05, false}};
    for (const Case& c : cases) {
        const SystemUIWindow w{9, 5, "dock", EdgeLevels::dock, c.alpha, c.rect, SystemWindowKind::dock};
        EXPECT_EQ(dockCanvases({w}, {left}, EdgeLevels::dock).size(), c.canvas ? 1u : 0u) << c.rect.x << " " << c.alpha;
    }
}

TEST(EdgeGeometryTest, LauncherLevelSitsBelowTheLauncherAndAboveTheDock) {
    const SystemWindow panel{7, {400, 400, 600, 300}};
    struct Case {
        std::vector<SystemWindow> launchers;
        int layer;
        std::optional<std::string> opening;
        std::optional<int> level;
    };
    // The level is one below the launcher's layer but at most 22, so 25 and 101 both give 22 and
    // 22 gives 21, while 21 leaves no usable level. With no launcher listed, the screen where one
    // is opening gets 22. A launcher listed on the other screen overrides that hint.
    const std::vector<Case> cases{
        {{panel}, 21, std::nullopt, std::nullopt},
        {{panel}, 25, std::nullopt, 22},
        {{panel}, 22, std::nullopt, 21},
        {{panel}, 101, std::nullopt, 22},
        {{}, 0, std::string("1"), 22},
        {{}, 0, std::string("2"), std::nullopt},
        {{SystemWindow{7, {2000, 400, 600, 300}}}, 25, std::string("1"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<SystemUIWindow> windows{{7, 5, "rofi", c.layer, 1, panel.rect, SystemWindowKind::launcher}};
        EXPECT_EQ(launcherLevel(left, c.launchers, windows, c.opening, EdgeLevels::dock), c.level) << c.layer;
    }
}

TEST(EdgeGeometryTest, SuppressedHolesFollowTheBandsFlagsWithoutRepeats) {
    // Both dock entries have the same rectangle, which must come out once. The popup is filed
    // under screen 2 yet is returned for screen 1, because open menus are not tied to the asking
    // screen.
    const LitRegions lit{{"dock:1:5", {{100, 0, 800, 100}, 0}},
                         {"dock:2:6", {{100, 0, 800, 100}, 0}},
                         {"menu:1", {{0, 949, 1512, 33}, 0}},
                         {"menu:2", {{1512, 1050, 1920, 30}, 0}},
                         {"menu-popup:2:8", {{1600, 700, 200, 300}, 0}},
                         {"launcher:1:7", {{400, 400, 600, 300}, 0}}};
    EXPECT_EQ(suppressedHoles("1", true, false, false, lit), (std::vector<Rect>{{100, 0, 800, 100}}));
    EXPECT_EQ(suppressedHoles("1", false, false, true, lit),
              (std::vector<Rect>{{0, 949, 1512, 33}, {1600, 700, 200, 300}}));
    EXPECT_EQ(suppressedHoles("1", false, true, false, lit), (std::vector<Rect>{{400, 400, 600, 300}}));
}

// Region borders count as inside: x 100 hits and 100.5 misses.
TEST(EdgeGeometryTest, HitTestTakesEveryPointWhileMenusAreNavigated) {
    const std::vector<Rect> regions{{0, 0, 100, 2}};
    EXPECT_TRUE(hitTest(true, {}, {500, 500}));
    EXPECT_TRUE(hitTest(false, regions, {100, 2}));
    EXPECT_FALSE(hitTest(false, regions, {100.5, 2}));
    EXPECT_FALSE(hitTest(false, {}, {0, 0}));
}

TEST(EdgeGeometryTest, DockRectanglesReachTheirEdgeAndIntoTheScreen) {
    const Rect frame{0, 0, 1512, 982};
    EXPECT_EQ(DockPanels::extendToDockEdge(DockEdge::bottom, {100, 4, 800, 70}, frame), (Rect{100, 0, 800, 74}));
    EXPECT_EQ(widenTowardInterior({100, 0, 800, 60}, DockEdge::bottom, 40, frame), (Rect{100, 0, 800, 100}));
    EXPECT_EQ(widenTowardInterior({1452, 100, 60, 500}, DockEdge::right, 40, frame), (Rect{1412, 100, 100, 500}));
    // Widening stops at the frame: the region starts at 950 and the top is 982, so only 32 pt
    // remain.
    EXPECT_EQ(widenTowardInterior({100, 950, 800, 60}, DockEdge::bottom, 40, frame), (Rect{100, 950, 800, 32}));
}

TEST(EdgeGeometryTest, DockHoldBridgesAMissingSnapshotOnlyBesideACanvas) {
    DockHold hold;
    const std::vector<SystemWindow> panels{{5, {100, 0, 800, 70}}};
    EXPECT_EQ(hold.update(panels, false, 10), panels);
    // The second argument says whether a dock canvas is present. Beside one, the last panels are
    // still returned 0.2 s after they were seen but not after 0.35 s.
    EXPECT_EQ(hold.update({}, true, 10.2), panels);
    EXPECT_TRUE(hold.update({}, true, 10.35).empty());
    hold.update(panels, false, 20);
    // Without a canvas the panels are dropped at once, even after 0.1 s.
    EXPECT_TRUE(hold.update({}, false, 20.1).empty());
}

TEST(EdgeGeometryTest, LauncherWatchStaysActive125sAfterTheShortcutOrWhileVisible) {
    LauncherWatch watch;
    watch.shortcutAt = 10;
    EXPECT_TRUE(watch.isActive(11.25));
    EXPECT_FALSE(watch.isActive(11.3));
    watch.setVisible(true, 11);
    EXPECT_TRUE(watch.isActive(11.9));
    // Hiding the launcher also forgets the shortcut, so the watch ends at once instead of running
    // out its time.
    watch.setVisible(false, 12);
    EXPECT_FALSE(watch.isActive(12));
    EXPECT_FALSE(watch.shortcutAt.has_value());
}

} // namespace
} // anonymous namespace
} // namespace nokto
