/*
 * Lays out the lit scene and reads back the holes made in the black for a window number. Each test
 * sets up windows and scene state, lays out, then changes one thing and lays out again to compare.
 * A window added later lies in front of the earlier ones and can cut their holes. Window bounds
 * count y down from the top of the screen and holes count it up from the bottom, with onScreen
 * converting between them.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace apply_lit_scene_test {

class ApplyLitSceneTest : public LightingFixture {};

TEST_F(ApplyLitSceneTest, WindowsInFrontCutTheHolesAndOnlyCountChangesAreLogged) {
    const WindowInfo lit = addWindow(10, "Player", {100, 100, 800, 600});
    L().alwaysLitNow = {lit};
    layOut();
    EXPECT_EQ(laidOutHoles(lit.id), std::vector<Rect>{onScreen(lit.bounds)});
    EXPECT_TRUE(logs.empty()) << "nothing cut, nothing changed";

    const WindowInfo front = addWindow(20, "Chat", {700, 100, 400, 300});
    layOut();
    // The lit window spans x 100 to 900 and y 100 to 700, and Chat covers its corner from x 700
    // and down to y 400. What remains is a strip 800 by 300 below Chat and a piece 600 by 300 to
    // its left.
    EXPECT_EQ(laidOutHoles(lit.id), (std::vector<Rect>{onScreen({100, 400, 800, 300}), onScreen({100, 100, 600, 300})}));
    // The number after the window's id counts the windows that cut it, here one, and not the two
    // pieces left.
    EXPECT_TRUE(logged("holes cut by windows in front: " + std::to_string(lit.id) + ": 1"));

    logs.clear();
    desk.windows().moveWindow(front.id, {650, 100, 400, 300});
    layOut();
    EXPECT_TRUE(logs.empty()) << "the front window moved but still cuts";

    desk.windows().closeWindow(front.id);
    layOut();
    EXPECT_TRUE(logged("holes cut by windows in front: none"));
    EXPECT_EQ(laidOutHoles(lit.id), std::vector<Rect>{onScreen(lit.bounds)});
}

TEST_F(ApplyLitSceneTest, LowWindowsOfTheLitAppDoNotCut) {
    const WindowInfo lit = addWindow(10, "Player", {100, 100, 800, 600});
    L().alwaysLitNow = {lit};
    // A height of 89 is just too low for a window of the same app to cut; the next one, at 90,
    // does.
    addWindow(10, "Player", {200, 200, 300, 89}); // its own toolbar
    layOut();
    EXPECT_EQ(laidOutHoles(lit.id), std::vector<Rect>{onScreen(lit.bounds)});
    addWindow(10, "Player", {200, 200, 300, 90}); // its own document window
    layOut();
    // The 300 by 90 window lies wholly inside the lit one, so pieces remain above, below, left and
    // right of it.
    EXPECT_EQ(laidOutHoles(lit.id).size(), 4u);
}

TEST_F(ApplyLitSceneTest, DraggedWindowWidensItsHoleOrLightsItsScreen) {
    const WindowInfo dragged = addWindow(10, "Editor", {400, 300, 400, 300});
    L().active = dragged;
    L().windowDragMoveActive = true;
    L().windowDragTargetID = dragged.id;
    layOut();
    EXPECT_EQ(laidOutHoles(dragged.id), (std::vector<Rect>{{0, 0, 1920, 1080}})) << "alone on its screen";

    const WindowInfo other = addWindow(11, "Notes", {1400, 100, 300, 300});
    L().alwaysLitNow = {other};
    layOut();
    // A second lit window on the screen rules out lighting all of it. The hole grows on every side
    // instead: 400 - 140 = 260, 300 - 140 = 160, 400 + 280 = 680 and 300 + 280 = 580.
    EXPECT_EQ(laidOutHoles(dragged.id), std::vector<Rect>{onScreen({260, 160, 680, 580})}) << "grown by 140 pt";
    ASSERT_FALSE(holes.empty());
    EXPECT_TRUE(holes.back().backed);

    L().alwaysLitNow = {};
    // The target id stays set, so clearing this flag is enough to end the widening.
    L().windowDragMoveActive = false;
    layOut();
    EXPECT_EQ(laidOutHoles(dragged.id), std::vector<Rect>{onScreen(dragged.bounds)}) << "after the drag";
}

TEST_F(ApplyLitSceneTest, DraggedWindowLaidOutNormallyWhenCutOrUnbacked) {
    const WindowInfo dragged = addWindow(10, "Editor", {400, 300, 400, 300});
    L().active = dragged;
    L().windowDragMoveActive = true;
    L().windowDragTargetID = dragged.id;
    video.filling = {dragged.id};
    layOut();
    EXPECT_EQ(laidOutHoles(dragged.id), std::vector<Rect>{onScreen(dragged.bounds)}) << "a tile gets no backing";

    video.filling.clear();
    addWindow(20, "Chat", {300, 250, 200, 200});
    layOut();
    // Chat overlaps only the corner from (400, 300) to (500, 450), which leaves two pieces and
    // rules out the widening.
    EXPECT_EQ(laidOutHoles(dragged.id).size(), 2u) << "cut by a window in front";
}

TEST_F(ApplyLitSceneTest, LayoutWaitsForTheEndOfABatchAndNeedsTheBlack) {
    L().alwaysLitNow = {addWindow(10, "Editor", {0, 0, 400, 300})};
    inScene([&] {
        layOut();
        EXPECT_TRUE(c().scene.geometryNeedsLayout);
        EXPECT_EQ(overlayUpdates, 0);
    });
    EXPECT_EQ(overlayUpdates, 1) << "laid out once the transaction ended";

    shown = false;
    layOut();
    EXPECT_EQ(overlayUpdates, 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
