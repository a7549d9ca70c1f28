/*
 * Checks how the part of a window left in view is worked out: cutOut removes one rectangle from
 * another, and visiblePieces does so for the windows listed before the given one.
 */
#include "lighting/VisiblePieces.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace visible_pieces_test {

TEST(VisiblePiecesTest, CuttingLeavesStripsBelowAboveLeftAndRight) {
    const Rect p{0, 0, 100, 100};
    EXPECT_EQ(cutOut(p, {40, 40, 20, 20}),
              (std::vector<Rect>{{0, 0, 100, 40}, {0, 60, 100, 40}, {0, 40, 40, 20}, {60, 40, 40, 20}}));
    EXPECT_EQ(cutOut(p, {0, 90, 100, 30}), (std::vector<Rect>{{0, 0, 100, 90}})) << "a band across the top";
    EXPECT_EQ(cutOut(p, {100, 0, 10, 10}), (std::vector<Rect>{p})) << "touching only";
    EXPECT_TRUE(cutOut(p, {-1, -1, 200, 200}).empty());
}

TEST(VisiblePiecesTest, OnlyWindowsInFrontHideAWindow) {
    const WindowInfo front{1, 10, "A", {0, 0, 50, 100}, 0};
    const WindowInfo w{2, 20, "B", {0, 0, 100, 100}, 0};
    EXPECT_EQ(visiblePieces(w, {front, w}), (std::vector<WindowRect>{{50, 0, 50, 100}}));
    EXPECT_EQ(visiblePieces(w, {w, front}), (std::vector<WindowRect>{w.bounds}));
    // A window has to be in the list with the same number and process; otherwise nothing of it
    // counts as visible.
    EXPECT_TRUE(visiblePieces({2, 21, "B", w.bounds, 0}, {front, w}).empty()) << "number reused by another process";
    EXPECT_FALSE(isFiniteRect({0, 0, 0, 10}));
    EXPECT_FALSE(isFiniteRect({0, 0, INFINITY, 10}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
