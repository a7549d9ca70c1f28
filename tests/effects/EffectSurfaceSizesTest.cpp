/*
 * Checks how screens and the fxGPUMaxSide default become surface sizes in pixels, and how a list
 * of such sizes is thinned out. The smallest of three factors scales the frame: the pixel budget,
 * the longest side or the backing scale.
 */
#include "effects/EffectSurfaceSizes.h"

#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace effect_surface_sizes_test {

ScreenInfo screenOf(double width, double height, double scale) {
    ScreenInfo screen;
    screen.frame = {0, 0, width, height};
    screen.scale = scale;
    return screen;
}

TEST(EffectSurfaceSizesTest, TheBudgetTheLongestSideOrTheScaleWins) {
    struct Case {
        const char* name;
        ScreenInfo screen;
        std::optional<Value> maxSide;
        Size expected;
    };
    // Sides are rounded up: 1512 x 982 times 1.6807 is about 2541.3 x 1650.5 and becomes 2542 x
    // 1651, which ends slightly above the budget of 4194304 pixels.
    const Case cases[] = {
        // sqrt(4194304 / (1512 x 982)) is about 1.6807, below 5120 / 1512 and the scale 2.
        {"pixel budget", screenOf(1512, 982, 2), std::nullopt, {2542, 1651}},
        {"longest side", screenOf(5120, 2880, 2), Value(1024), {1024, 576}},
        {"backing scale", screenOf(800, 600, 1), std::nullopt, {800, 600}},
        {"a longest side that is no integer counts as 5120", screenOf(8000, 500, 1), Value("wide"), {5120, 320}},
        {"an empty frame counts as one point", screenOf(0, 0, 2), std::nullopt, {0, 0}},
        {"a longest side of 0 counts as 5120", screenOf(8000, 500, 1), Value(0), {5120, 320}},
        {"a negative longest side counts as 5120", screenOf(8000, 500, 1), Value(-2048), {5120, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new desktop for each case keeps a longest side set by one case out of the next.
        SimDesktop desk;
        if (c.maxSide)
            desk.defaults().set("fxGPUMaxSide", *c.maxSide);
        EXPECT_EQ(effectSurfaceSizes({c.screen}, desk.defaults()), std::vector<Size>{c.expected});
    }
}

TEST(EffectSurfaceSizesTest, EachSizeIsKeptAtMostTwiceAndEmptyOnesGo) {
    const Size wide{2542, 1651};
    const Size small{1024, 576};
    EXPECT_EQ(uniqueEffectSizes({wide, wide}), (std::vector<Size>{wide, wide}));
    EXPECT_EQ(uniqueEffectSizes({wide, wide, wide}), (std::vector<Size>{wide, wide}));
    // The order stays as given. Sizes with either side 0 go, and so does the third wide.
    EXPECT_EQ(uniqueEffectSizes({wide, {0, 576}, small, wide, {1024, 0}, wide, small}),
              (std::vector<Size>{wide, small, wide, small}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
