// Where a measured bar strip lies on its window: a window shrunk as a whole carries its bars scaled, any
// other change of size leaves them unplaced.
#include "video/BarGeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace nokto {
namespace {
namespace bar_geometry_test {

// The old width and height, then the new ones, in the order isUniformShrink takes them.
struct ShrinkCase {
    const char* name;
    double ow, oh, nw, nh;
    bool uniform;
};

TEST(BarGeometryTest, UniformShrink) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 100 x 100 to 50 x 52 and 1000 x 100 to 500 x 52 have the same ratios, 0.5 and 0.52. Only the
    // first passes, because there the gap amounts to 2 pt, as rounding may cause, and on a side of
    // 1000 it is 20 pt. NaN makes ordered comparisons false, so it must end up as a refusal.
    const ShrinkCase cases[] = {
        {"half", 1280, 800, 640, 400, true},
        {"ratios 2 % apart", 1000, 1000, 500, 510, true},
        {"rounded sides of a small window", 100, 100, 50, 52, true},
        {"ratios apart, sides far off", 1000, 100, 500, 52, false},
        {"same size", 1280, 800, 1280, 800, false},
        {"only narrower", 1280, 800, 1000, 800, false},
        {"grown", 640, 400, 1280, 800, false},
        {"old side below 60", 59, 800, 30, 400, false},
        {"new side below 30", 400, 400, 29, 29, false},
        {"5 % of its width", 1280, 800, 64, 40, false},
        {"not a number", nan, 800, 640, 400, false},
    };
    for (const ShrinkCase& c : cases)
        EXPECT_EQ(isUniformShrink(c.ow, c.oh, c.nw, c.nh), c.uniform) << c.name;
}

// An empty `placed` means the bars cannot be placed at the new size.
struct ScaleCase {
    const char* name;
    WindowRect bars;
    Size old, now;
    std::optional<WindowRect> placed;
};

TEST(BarGeometryTest, ScaledBars) {
    // At 5 % this strip would still be 4 pt thick, so that case is refused for the shrink itself
    // and not for thinness. The 6 pt strip halves to 3 pt, and 420 pt halves to 210 of a 400 pt
    // window, past its half. An unchanged size skips these limits: 700 of 800 pt comes back as
    // measured.
    const WindowRect strip{0, 0, 1280, 80};
    const ScaleCase cases[] = {
        {"same size: as measured", {0, 0, 1280, 700}, {1280, 800}, {1280, 800}, WindowRect{0, 0, 1280, 700}},
        {"shrunk to half", strip, {1280, 800}, {640, 400}, WindowRect{0, 0, 640, 40}},
        {"resized, not shrunk as a whole", strip, {1280, 800}, {1000, 800}, std::nullopt},
        {"shrunk to 5 % of its width", strip, {1280, 800}, {64, 40}, std::nullopt},
        {"thinner than 4 pt once shrunk", {0, 0, 1280, 6}, {1280, 800}, {640, 400}, std::nullopt},
        {"more than half the shrunk window", {0, 0, 1280, 420}, {1280, 800}, {640, 400}, std::nullopt},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(scaledBars(c.bars, c.old, c.now), c.placed) << c.name;
}

TEST(BarGeometryTest, PlacedBarsFollowTheWindowsPlace) {
    // The bars are measured from the window's own corner, so placing them scales first and then
    // adds the window's origin: at half size 80 pt become 40, put at 300, 200.
    const MeasuredBrowserBars measured{{1280, 800}, WindowRect{0, 0, 1280, 80}};
    EXPECT_EQ(placedBars(measured, {100, 50, 1280, 800}), (WindowRect{100, 50, 1280, 80}));
    EXPECT_EQ(placedBars(measured, {300, 200, 640, 400}), (WindowRect{300, 200, 640, 40}));
    EXPECT_EQ(placedBars(MeasuredBrowserBars{{1280, 800}, std::nullopt}, {100, 50, 1280, 800}), std::nullopt)
        << "a read that found no bars places none";
}

} // namespace
} // anonymous namespace
} // namespace nokto
