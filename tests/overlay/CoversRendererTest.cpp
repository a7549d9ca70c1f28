/*
 * Exercises the black covers over unlit windows, first as plain geometry and then on a simulated
 * desk. The geometry cases pass window lists, front first, to coverPieces and stacking orders to
 * misplacedCoverWindows, without any panels. The fixture cases run placeCovers on the desk's
 * current scene and read the outcome from panels, stacking order and pixels. The renderer keeps
 * state between passes, so the order of calls within a case matters.
 */
#include "overlay/CoversRenderer.h"

#include "OverlayFixture.h"

namespace nokto {
namespace {
namespace covers_renderer_test {

class CoversRendererTest : public OverlayFixture {
protected:
    CoversRenderer covers{desk.panels(), desk.runLoop(), desk.screens(), desk.windows()};

    // Keeps the order of the stack, which decides what lies in front of what. Numbers that have no
    // window are skipped before info is asked about them.
    std::vector<WindowInfo> sceneWindows() {
        std::vector<WindowInfo> out;
        for (std::uint32_t n : desk.windows().stackingOrder())
            if (desk.windows().window(n))
                out.push_back(info(n));
        return out;
    }
};

TEST(CoverPiecesTest, UnlitWindowsAreCoveredAroundLitOnes) {
    const double h = 800;
    const std::vector<Rect> screens{{0, 0, 1000, 800}, {1000, 0, 1000, 800}};
    // Rectangles are written with y going up and converted with h, so {100, 100, 400, 400} gets y
    // 800 - 100 - 400 = 300. The covers come back with y going up again.
    auto win = [&](std::uint32_t id, Rect r, int layer = 0) { return WindowInfo{id, 1, "App", toWindowServer(r, h), layer}; };

    // A lit window behind an unlit one: up to four covers around the overlap.
    auto around = coverPieces({win(1, {100, 100, 400, 400}), win(2, {200, 200, 100, 100})}, {2}, screens, h, nullptr);
    ASSERT_EQ(around.size(), 4u);
    EXPECT_EQ(around[0].second, (Rect{100, 300, 400, 200})); // above
    EXPECT_EQ(around[1].second, (Rect{100, 100, 400, 100})); // below
    EXPECT_EQ(around[2].second, (Rect{100, 200, 100, 100})); // left
    EXPECT_EQ(around[3].second, (Rect{300, 200, 200, 100})); // right

    // Split over two screens: one cover per screen; thinner than a point: none.
    EXPECT_EQ(coverPieces({win(1, {900, 100, 200, 100})}, {}, screens, h, nullptr).size(), 2u);
    EXPECT_TRUE(coverPieces({win(1, {100, 100, 200, 0.5})}, {}, screens, h, nullptr).empty());

    // A lit companion in front cuts its owner's cover; a lit stranger in front does not.
    auto companion = [](const WindowInfo& front, const WindowInfo&) { return front.id == 3; };
    // Window 1 is the one unlit window, so all covers are its own. Companion 3 cuts 50 by 50 out
    // of 800 by 400, leaving 320000 - 2500 = 317500; window 4 also lies inside but cuts nothing.
    auto front = coverPieces({win(3, {100, 100, 50, 50}), win(4, {800, 100, 50, 50}), win(1, {100, 100, 800, 400})}, {3, 4},
                             screens, h, companion);
    double covered = 0;
    for (const auto& [id, r] : front)
        covered += r.area();
    EXPECT_EQ(covered, 800 * 400 - 50 * 50);
}

TEST(CoverPiecesTest, MisplacedCovers) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> stack;
        bool misplaced;
    };
    const std::vector<Case> cases{
        {"directly in front", {11, 1}, false},
        {"behind its window", {1, 11}, true},
        {"not on screen", {1}, true},
        {"a lit window between", {11, 5, 1}, true},
        {"window not on screen", {11}, false},
    };
    // Window 1 has cover 11 and window 5 is lit. Stacks run front first, so in {11, 5, 1} the
    // cover would also black out the lit window.
    for (const Case& c : cases)
        EXPECT_EQ(misplacedCoverWindows({{1, {11}}}, {5}, c.stack).count(1), c.misplaced ? 1u : 0u) << c.name;
}

TEST_F(CoversRendererTest, CoversStandDirectlyAboveUnlitWindowsAndLitOnesStayVisible) {
    const auto back = addWindow({100, 100, 600, 400});
    const auto lit = addWindow({300, 300, 200, 100}, red);
    desk.windows().raiseWindow(lit);
    covers.placeCovers(screens(), sceneWindows(), {lit});

    EXPECT_TRUE(covers.isActive);
    EXPECT_EQ(covers.backdrops.size(), 1u);
    ASSERT_EQ(covers.covers.count(back), 1u);
    EXPECT_EQ(behind(desk.panels().windowNumber(covers.covers[back][0])), back);
    EXPECT_TRUE(desk.isBlackAt({150, 150}));   // the unlit window
    EXPECT_TRUE(desk.isBlackAt({900, 700}));   // the desktop, under the backdrop
    EXPECT_TRUE(shows({400, 350}, red));       // the lit window in front

    // Three passes: the second checks again (panels were created), the third reads nothing.
    const std::size_t reads = desk.windows().windowListReads();
    covers.placeCovers(screens(), sceneWindows(), {lit});
    EXPECT_EQ(desk.windows().windowListReads(), reads + 1);
    // Reset here so that the zero below speaks for the third pass alone; updates still counts that
    // pass.
    desk.panels().resetPanelCallCounts();
    covers.placeCovers(screens(), sceneWindows(), {lit});
    EXPECT_EQ(desk.windows().windowListReads(), reads + 1);
    EXPECT_EQ(desk.panels().panelCallCount(), 0u);
    EXPECT_EQ(covers.updates, 3);
}

TEST_F(CoversRendererTest, DriftedCoversArePlacedAgainAndReported) {
    const auto w = addWindow({100, 100, 300, 300});
    covers.placeCovers(screens(), sceneWindows(), {});
    desk.windows().raiseWindow(w); // the window comes in front of its cover
    // The scene is the same single window as before the raise, so the remembered signature is
    // dropped to make this pass look at the order again.
    covers.lastSignature.clear();
    covers.placeCovers(screens(), sceneWindows(), {});
    EXPECT_EQ(covers.placements, 1);
    // Positions count from the front: the window at 0 hides its cover at 1.
    EXPECT_EQ(covers.lastReport, std::to_string(w) + " at 0, cover at [1]; lit at []");
    EXPECT_EQ(behind(desk.panels().windowNumber(covers.covers[w][0])), w);
}

TEST_F(CoversRendererTest, DeactivateTakesEverythingDownAndChecksLater) {
    addWindow({100, 100, 300, 300});
    int checks = 0;
    covers.deactivate([&](const std::vector<std::int64_t>&) { ++checks; });
    EXPECT_EQ(checks, 0); // inactive: nothing at all
    covers.placeCovers(screens(), sceneWindows(), {});
    // Starts non-empty, so an empty list afterwards proves that the callback assigned it.
    std::vector<std::int64_t> still{-1};
    covers.deactivate([&](const std::vector<std::int64_t>& s) {
        ++checks;
        still = s;
    });
    // The panels are gone before the run loop moves, while the callback needs the loop to advance.
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    desk.runLoop().advanceBy(0.25);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(still.empty());
    EXPECT_FALSE(covers.isActive);
}

TEST_F(CoversRendererTest, ClicksOnCoversReachTheHandlers) {
    addWindow({100, 100, 300, 300});
    std::vector<Point> clicks;
    int doubles = 0;
    covers.onClickAt = [&](Point p) { clicks.push_back(p); };
    covers.onDoubleClick = [&] { ++doubles; };
    // Filters single clicks by position: x 120 fails, x 200 and 800 pass.
    covers.canClickAt = [](Point p) { return p.x > 150; };
    covers.placeCovers(screens(), sceneWindows(), {});
    desk.click({120, 120}, 1);              // not counted
    desk.click({120, 120}, 2);              // double clicks count anywhere
    desk.click({200, 200}, 1, 1);           // right button: swallowed
    desk.click({200, 200}, 1);
    desk.click({800, 700}, 1);              // the backdrop
    EXPECT_EQ(clicks, (std::vector<Point>{{200, 200}, {800, 700}}));
    EXPECT_EQ(doubles, 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
