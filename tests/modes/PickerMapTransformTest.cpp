/*
 * Checks how window rectangles, whose y runs up from the bottom, land in a small map whose y runs
 * down. Each table row builds a transform from screens and a map size and sends one window through
 * it, so scale, centring and the flip are tested together. Input that cannot be mapped must give a
 * zero rectangle.
 */
#include "modes/PickerMapTransform.h"

#include <gtest/gtest.h>

#include <limits>

namespace nokto {
namespace {
namespace picker_map_transform_test {

// The picker map's transform: screens scaled into the map area less 16 points of height, centred across, y
// running downwards from the top of the screens' union.
TEST(PickerMapTransformTest, MapsRectanglesAsATable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Rect> one{{0, 0, 1000, 800}};
    const std::vector<Rect> two{{0, 0, 1000, 800}, {1000, 200, 1000, 600}};
    struct Case {
        const char* what;
        std::vector<Rect> screens;
        double width, height;
        Rect window;
        Rect expected;
    };
    const Case cases[] = {
        // 164 / 800 = 0.205 < 512 / 1000: the height decides, the map is centred across.
        {"one screen", one, 512, 180, {0, 0, 1000, 800}, {(512 - 205) / 2.0, 0, 205, 164}},
        {"a window at the top left", one, 512, 180, {0, 700, 100, 100}, {(512 - 205) / 2.0, 0, 20.5, 20.5}},
        // Two screens 2000 wide: 512 / 2000 = 0.256 > 164 / 800 = 0.205.
        {"the second screen runs down from the union's top", two, 512, 180, {1000, 200, 1000, 600},
         {(512 - 410) / 2.0 + 205, 0, 205, 123}},
        {"a window outside every screen still maps", one, 512, 180, {-200, 0, 100, 100},
         {(512 - 205) / 2.0 - 41, 143.5, 20.5, 20.5}},
        {"an empty window maps to zero", one, 512, 180, {10, 10, 0, 50}, {}},
        {"a window that is not finite maps to zero", one, 512, 180, {nan, 10, 50, 50}, {}},
        {"no screens: not valid", {}, 512, 180, {0, 0, 100, 100}, {}},
        {"an empty union: not valid", {{0, 0, 0, 0}}, 512, 180, {0, 0, 100, 100}, {}},
    };
    for (const Case& c : cases) {
        // The height goes in whole, 180, and the 16 points come off inside. The window at 700 has
        // its top at 800, the union's top, so y is 0; the one outside tops out at 100, giving (800
        // - 100) × 0.205 = 143.5.
        const Rect got = PickerMapTransform::of(c.screens, c.width, c.height).map(c.window);
        // EXPECT_NEAR fails on NaN, so a NaN carried through from the window cannot pass as zero.
        EXPECT_NEAR(got.x, c.expected.x, 1e-9) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-9) << c.what;
        EXPECT_NEAR(got.width, c.expected.width, 1e-9) << c.what;
        EXPECT_NEAR(got.height, c.expected.height, 1e-9) << c.what;
    }
}

TEST(PickerMapTransformTest, ATinyMapStillScalesAboveZero) {
    // Height 0 less 16 would be negative. With both sides raised to 1, the smaller of 1 / 1000 and
    // 1 / 800 decides.
    const PickerMapTransform t = PickerMapTransform::of({{0, 0, 1000, 800}}, 0, 0);
    EXPECT_TRUE(t.valid);
    EXPECT_NEAR(t.scale, 1.0 / 1000, 1e-12) << "w and h at least 1";
}

} // namespace
} // anonymous namespace
} // namespace nokto
