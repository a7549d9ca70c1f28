/*
 * Checks how the settings window's size is fitted to a screen and zoomed, and how the stored zoom
 * is read from the defaults, including values that are no usable number.
 */
#include "settings/SettingsWindowSize.h"

#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nokto {
namespace {
namespace settings_window_size_test {

TEST(SettingsWindowSizeTest, FittedSizeIsThreeByFourUnits) {
    struct Case {
        double w, h;
        Size expected;
    };
    // Both sides lose 40 first, then the size is rounded down to whole 3 x 4 units: 300 wide
    // leaves 260, 260 / 0.75 is about 346, and the multiple of 4 below it is 344, giving 258 x
    // 344.
    const std::vector<Case> cases = {
        {1440, 900, {600, 800}},  // height capped at 800
        {1440, 500, {345, 460}},  // 460 high, a multiple of 4
        {300, 900, {258, 344}},   // width bound: 260 / 0.75
        {20, 20, {3, 4}},         // nothing fits: one unit
        {1000, 30, {3, 4}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(fittedSettingsSize(k.w, k.h), k.expected) << k.w << " x " << k.h;
}

TEST(SettingsWindowSizeTest, ZoomScalesWithinTheScreen) {
    struct Case {
        double zoom;
        Size expected;
    };
    const std::vector<Case> cases = {
        {1.2, {720, 860}},   // 960 high capped by 900 - 40
        {1.0004, {600, 800}},
        {0.5, {510, 680}},   // clamped to 0.85
        {std::numeric_limits<double>::quiet_NaN(), {600, 800}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(zoomedSettingsSize({600, 800}, k.zoom, 1440, 900), k.expected) << k.zoom;
}

TEST(SettingsWindowSizeTest, StoredZoomIsReadWithItsLimits) {
    SimDesktop desk;
    Defaults& defaults = desk.defaults();
    EXPECT_EQ(effectiveSettingsZoom(defaults), 1.0);
    // A zoom stored as text is not converted, so it counts as unset.
    defaults.set("settingsZoom", Value("1.2"));
    EXPECT_EQ(effectiveSettingsZoom(defaults), 1.0);
    defaults.set("settingsZoom", Value(2.0));
    EXPECT_EQ(effectiveSettingsZoom(defaults), 1.5);
    // Infinity is not clamped to 1.5 like the 2.0 above; it gives the default.
    defaults.set("settingsZoom", Value(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(effectiveSettingsZoom(defaults), 1.0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
