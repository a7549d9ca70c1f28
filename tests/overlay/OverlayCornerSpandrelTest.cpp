/*
 * Checks the geometry that shapes the black around lit windows, using plain rectangles and no
 * panels. maskRects turns overlapping requests into disjoint pieces, and cornerSpandrels derives
 * the small black pieces that round off the corners of lit holes. Each spandrel carries its hole,
 * radius, corner and clip, from which usableRadius, clipped and shapePiece work out what can be
 * drawn. largestOverlap picks one rectangle for a screen and gives it with y counted from the top.
 */
#include "overlay/OverlayCornerSpandrel.h"
#include "overlay/OverlayMaskView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nokto {
namespace {
namespace overlay_corner_spandrel_test {

using C = OverlayCornerSpandrel::Corner;

// The first rectangle stays whole and later ones lose what is already painted. In the first case
// the second square keeps a strip above y 50 and a piece to the right of x 50, so the areas add up
// to 2500 + 1250 + 625 = 4375, with the 25 by 25 overlap counted once.
TEST(OverlayMaskTest, RectanglesAreClippedSortedAndMadeDisjoint) {
    const Rect bounds{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<Rect> requested;
        std::vector<Rect> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"overlap painted once", {{0, 0, 50, 50}, {25, 25, 50, 50}},
         {{0, 0, 50, 50}, {25, 50, 50, 25}, {50, 25, 25, 25}}},
        {"inside an earlier one adds nothing", {{0, 0, 60, 60}, {10, 10, 10, 10}}, {{0, 0, 60, 60}}},
        {"cut at the bounds", {{50, 50, 100, 100}}, {{50, 50, 50, 50}}},
        {"outside, empty and not finite dropped", {{200, 0, 10, 10}, {0, 0, 0, 10}, {nan, 0, 10, 10}}, {}},
        {"sorted by bottom then left", {{50, 10, 10, 10}, {0, 10, 10, 10}, {0, 0, 5, 5}},
         {{0, 0, 5, 5}, {0, 10, 10, 10}, {50, 10, 10, 10}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskRects(c.requested, bounds), c.expected) << c.name;
    EXPECT_TRUE(maskRects({{0, 0, 10, 10}}, {0, 0, 0, 0}).empty());
}

// The radius is held to half the shorter side, so 20 in a hole 30 wide becomes 15. An infinite
// radius gives 0 rather than 15, and a radius of 0 leaves nothing to clip.
TEST(OverlayMaskTest, UsableRadiusFitsTheHole) {
    struct Case {
        double radius;
        Rect hole;
        double expected;
    };
    const std::vector<Case> cases{
        {20, {0, 0, 30, 100}, 15},
        {10, {0, 0, 30, 100}, 10},
        {0, {0, 0, 30, 100}, 0},
        {-4, {0, 0, 30, 100}, 0},
        {std::numeric_limits<double>::infinity(), {0, 0, 30, 100}, 0},
        {10, {0, 0, 0, 100}, 0},
    };
    for (const Case& c : cases) {
        OverlayCornerSpandrel s{c.hole, c.radius, C::topLeft, c.hole};
        EXPECT_EQ(s.usableRadius(), c.expected) << c.radius;
        EXPECT_EQ(s.clipped({-1000, -1000, 3000, 3000}).has_value(), c.expected > 0) << c.radius;
    }
}

TEST(OverlayMaskTest, WholeCornersAreExactAndClippedCornersKeepTheirClip) {
    const Rect hole{100, 100, 200, 100};
    // The clip equals the full 10 by 10 corner square, so the piece needs no clip of its own.
    const OverlayCornerSpandrel whole{hole, 10, C::bottomLeft, {100, 100, 10, 10}};
    const auto exact = whole.shapePiece();
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->box, hole);
    EXPECT_EQ(exact->corner, Corner::bottomLeft);
    EXPECT_EQ(exact->radius, 10);
    EXPECT_FALSE(exact->clip);

    // The top right corner square is {290, 190, 10, 10}; the clip takes its left half and must
    // survive in the piece.
    const OverlayCornerSpandrel half{hole, 10, C::topRight, {290, 190, 5, 10}};
    const auto cut = half.shapePiece();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->corner, Corner::topRight);
    EXPECT_EQ(cut->clip, (Rect{290, 190, 5, 10}));

    const OverlayCornerSpandrel missing{hole, 10, C::topRight, {0, 0, 5, 5}};
    EXPECT_FALSE(missing.shapePiece());
}

// Window bounds stay empty here, so the corners come from the hole or from cornerBounds.
Lit lit(Rect hole, double radius, std::optional<Rect> cornerBounds = std::nullopt, std::uint32_t id = 1) {
    return Lit{hole, WindowInfo{id, 10, "App", {}, 0}, true, radius, cornerBounds};
}

TEST(OverlayMaskTest, CornerSpandrelsOfAScreen) {
    const Rect screen{0, 0, 1000, 800};

    const auto four = cornerSpandrels({lit({100, 100, 200, 100}, 12)}, screen);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].corner, C::bottomLeft);
    EXPECT_EQ(four[0].clip, (Rect{100, 100, 12, 12}));
    EXPECT_EQ(four[3].corner, C::topLeft);

    // Corners cut by the screen edge keep only their part on the screen.
    const auto edge = cornerSpandrels({lit({-6, 100, 200, 100}, 12)}, screen);
    ASSERT_FALSE(edge.empty());
    EXPECT_EQ(edge[0].clip, (Rect{0, 100, 6, 12}));

    // Radius of at most half a point, or corner bounds of no size: no pieces.
    EXPECT_TRUE(cornerSpandrels({lit({100, 100, 200, 100}, 0.5)}, screen).empty());
    EXPECT_TRUE(cornerSpandrels({lit({100, 100, 200, 100}, 12, Rect{100, 100, 0, 0})}, screen).empty());

    // Two parts of one rounded window (same bounds, radii within 0.01) do not cut each other; duplicates go.
    const Rect bounds{100, 100, 200, 100};
    // The parts meet at x 200 inside one window. Its four outer corners are expected once, with
    // none at the seam.
    const auto same = cornerSpandrels({lit({100, 100, 100, 100}, 12, bounds), lit({200, 100, 100, 100}, 12.005, bounds)}, screen);
    EXPECT_EQ(same.size(), 4u);
    EXPECT_EQ(cornerSpandrels({lit(bounds, 12), lit(bounds, 12)}, screen).size(), 4u);

    // A square-cornered lit window over another's corner keeps that corner from being painted black.
    const auto shown = cornerSpandrels({lit(bounds, 12), lit({90, 90, 30, 30}, 0, std::nullopt, 2)}, screen);
    for (const auto& s : shown)
        EXPECT_NE(s.corner, C::bottomLeft);
    EXPECT_EQ(shown.size(), 3u);
}

TEST(OverlayMaskTest, LargestOverlap) {
    const Rect screen{0, 0, 1000, 800};
    struct Case {
        const char* name;
        std::vector<Lit> lit;
        Rect expected;
    };
    // The result is flipped within the screen height: y 600 with height 100 becomes 800 - 600 -
    // 100 = 100. The strip at x 999 overlaps the screen by a single point and does not count.
    const std::vector<Case> cases{
        {"none", {}, {}},
        {"strip one point wide ignored", {lit({999, 0, 50, 100}, 0)}, {}},
        {"top-left origin", {lit({100, 600, 200, 100}, 0)}, {100, 100, 200, 100}},
        {"largest wins", {lit({0, 0, 10, 10}, 0), lit({500, 0, 100, 100}, 0)}, {500, 700, 100, 100}},
        {"first on ties", {lit({0, 0, 20, 20}, 0), lit({500, 0, 20, 20}, 0)}, {0, 780, 20, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(largestOverlap(c.lit, screen), c.expected) << c.name;
}

} // namespace
} // anonymous namespace
} // namespace nokto
