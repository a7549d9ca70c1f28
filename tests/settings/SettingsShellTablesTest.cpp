/*
 * Checks the functions that decide the settings window's size, zoom, top band, animation rate,
 * refresh-rate texts and motion chips. The tests build no window and no desktop: they pass sizes,
 * positions and rates as arguments and compare what comes back. No state passes from one test to
 * another, so a table row can change alone.
 */
#include "settings/SettingsWindowGeometry.h"
#include "settings/Smoothness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nokto {
namespace {
namespace settings_shell_tables_test {

TEST(SettingsShellTablesTest, ContentSizeFollowsTheScreenTheLayoutAndTheZoom) {
    struct Case {
        Size available;
        bool advanced;
        double zoom;
        Size expected;
    };
    // At zoom 1.5 the portrait 600 x 800 becomes 900 x 1200; the height stops at 1055 - 40 = 1015
    // and the width stays 900, so the sides are capped separately and the 3:4 shape can be lost.
    const Case cases[] = {
        {{1920, 1055}, false, 1.0, {600, 800}},  // portrait, 800 high at most
        {{1920, 1055}, true, 1.0, {900, 760}},   // Advanced: capped at 900 x 760
        {{700, 900}, true, 1.0, {600, 800}},     // Advanced too narrow: the portrait size
        {{1920, 1055}, false, 1.5, {900, 1015}}, // zoomed, capped by the screen less 40
        {{1920, 1055}, false, 1.0005, {600, 800}}, // within 0.001 of 1: unscaled
        {{500, 500}, false, 1.5, {460, 460}},    // a small screen: never beyond the area less 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.available.width << "x" << c.available.height << " advanced "
                                          << c.advanced << " zoom " << c.zoom);
        EXPECT_EQ(settingsContentSize(c.available, c.advanced, c.zoom), c.expected);
    }
    // The layout width has the zoom divided out: 780 / 1.3 = 600.
    EXPECT_EQ(settingsLayoutWidth(780, 1.3), 600);
}

TEST(SettingsShellTablesTest, ZoomStepsMoveToTheNeighbouringStep) {
    double zoom = 1.0;
    // Each result feeds the next call; the second 1.5 shows that the walk stops at the top step.
    const double ins[] = {1.1, 1.2, 1.3, 1.4, 1.5, 1.5};
    for (double expected : ins) {
        zoom = settingsZoomStep(zoom, +1);
        EXPECT_DOUBLE_EQ(zoom, expected);
    }
    EXPECT_DOUBLE_EQ(settingsZoomStep(0.85, -1), 0.85);
    EXPECT_DOUBLE_EQ(settingsZoomStep(1.0, -1), 0.9);
    // 1.25 lies between two steps and goes to the nearer end in the given direction, not to 1.35
    // or 1.15.
    EXPECT_DOUBLE_EQ(settingsZoomStep(1.25, +1), 1.3);
    EXPECT_DOUBLE_EQ(settingsZoomStep(1.25, -1), 1.2);
    EXPECT_DOUBLE_EQ(settingsZoomStep(1.4, 0), 1.0);
}

TEST(SettingsShellTablesTest, ZoomPercentage) {
    // Finite values are held between 0.85 and 1.5, so 2.0 gives 150, but infinity falls back to
    // 100 as NaN does.
    const std::pair<double, int> cases[] = {{0.5, 85},  {0.85, 85},  {0.9, 90},   {1.0, 100}, {1.1, 110},
                                            {1.5, 150}, {2.0, 150},  {1.234, 123},
                                            {std::numeric_limits<double>::quiet_NaN(), 100},
                                            {std::numeric_limits<double>::infinity(), 100}};
    for (const auto& [stored, percent] : cases)
        EXPECT_EQ(settingsZoomPercent(stored), percent) << stored;
}

TEST(SettingsShellTablesTest, TopBandShowsWithin48PointsAndStaysWithin104) {
    const Rect frame{100, 100, 600, 800}; // top edge at 900
    struct Case {
        double below;
        bool shown;
        bool inBand;
    };
    // Showing the band takes a closer pointer than keeping it: 40 below the top edge is enough to
    // show it and 60 is not, while a shown band lasts at 100 and ends at 110. A pointer 6 above
    // the edge keeps a shown band but does not bring up a hidden one.
    const Case cases[] = {{60, false, false}, {40, false, true}, {100, true, true}, {110, true, false}, {-6, true, true},
                          {-6, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(pointerInTopBand(frame, {400, 900 - c.below}, c.shown, true), c.inBand)
            << c.below << " below, band shown " << c.shown;
    EXPECT_FALSE(pointerInTopBand(frame, {400, 890}, true, false)) << "a hidden window has no band";
    // The left edge is at x = 100, and 10 points to either side of it count as near.
    EXPECT_TRUE(pointerNearEdge(frame, {90, 500}));
    EXPECT_TRUE(pointerNearEdge(frame, {110, 500}));
    EXPECT_FALSE(pointerNearEdge(frame, {400, 500}));
    EXPECT_FALSE(pointerNearEdge(frame, {40, 500}));
}

TEST(SettingsShellTablesTest, SettingsMotionRate) {
    struct Case {
        int frameRate, screenMax;
        bool noScreen;
        int highest, expected;
    };
    // Rate 0 asks for 30 and -1 for the screen's highest; a positive rate is capped by the screen,
    // and no result falls below 24, even on a 20 Hz screen. Without a screen, -1 takes the highest
    // rate given, or 60 when that is 0.
    const Case cases[] = {
        {0, 120, false, 120, 30},  {60, 120, false, 120, 60}, {120, 120, false, 120, 120}, {-1, 120, false, 120, 120},
        {120, 60, false, 60, 60},  {-1, 60, false, 60, 60},   {0, 60, false, 60, 30},
        {0, 20, false, 20, 24},    {-1, 20, false, 20, 24},   {120, 20, false, 20, 24},
        {0, 0, true, 0, 30},       {-1, 0, true, 0, 60},      {-1, 0, true, 144, 144},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsMotionFPS(c.frameRate, c.screenMax, c.noScreen, c.highest), c.expected)
            << c.frameRate << " on " << c.screenMax << (c.noScreen ? " (no screen)" : "");
}

TEST(SettingsShellTablesTest, ReadoutAndNotice) {
    const DisplayRefreshProfile studio60{"k1", "Studio", 60, 120, false};
    const DisplayRefreshProfile studio120{"k2", "Studio", 120, 120, false};
    EXPECT_EQ(smoothnessReadout({studio60}, 60, false), "Displays: Studio: 60 Hz (up to 120 Hz)");
    EXPECT_EQ(smoothnessReadout({studio120}, 120, false), "Displays: Studio: 120 Hz");
    EXPECT_EQ(smoothnessReadout({studio120}, 60, false), "Displays: Studio: 60 Hz (up to 120 Hz)");
    EXPECT_EQ(smoothnessReadout({studio60, studio120}, 0, true),
              "Pantallas: Studio: 30 Hz (hasta 120 Hz) · Studio: 30 Hz (hasta 120 Hz)");
    EXPECT_EQ(smoothnessReadout({studio120}, -1, false), "Displays: Studio: 120 Hz");
    EXPECT_EQ(smoothnessReadout({}, 60, false), std::nullopt);
    // The screens' rate sentence, when there is one, comes first.
    EXPECT_EQ(smoothnessReadout({studio60}, 120, false),
              "120 Hz is selected, and Studio is set to 60 Hz in the desktop's display settings (supports up to 120 "
              "Hz; running automatically at 60 Hz).");
    EXPECT_EQ(smoothnessReadout({studio60}, -1, false),
              "Studio is set to 60 Hz in the desktop's display settings (supports up to 120 Hz).");

    // One display set below the chosen rate is enough for the notice. Rates 0 and -1 name no fixed
    // rate and give none, though the readout above still has a sentence for -1.
    EXPECT_TRUE(smoothnessNotice({studio60, studio120}, 120));
    EXPECT_FALSE(smoothnessNotice({studio60, studio120}, 60));
    EXPECT_FALSE(smoothnessNotice({studio60}, 0));
    EXPECT_FALSE(smoothnessNotice({studio60}, -1));
    EXPECT_FALSE(smoothnessNotice({}, 120));
}

TEST(SettingsShellTablesTest, MotionChips) {
    EXPECT_EQ(motionChoice({true, false}), 2);
    EXPECT_EQ(motionChoice({true, true}), 1);
    EXPECT_EQ(motionChoice({false, false}), 0);
    EXPECT_EQ(motionChoice({false, true}), 0);
    // The way back from a chip gives one fixed pair, so {false, false} reads as chip 0 but returns
    // as {false, true}.
    EXPECT_EQ(motionSettingsFor(2), (MotionSettings{true, false}));
    EXPECT_EQ(motionSettingsFor(1), (MotionSettings{true, true}));
    EXPECT_EQ(motionSettingsFor(0), (MotionSettings{false, true}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
