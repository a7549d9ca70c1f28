/*
 * Checks when edge regions light up and go dark again as the pointer moves and time passes. Each
 * step changes the input and runs one update on the same reveal object, whose lit regions and
 * dwell starts carry over to the next step. Times are passed in by hand, so no test waits on a
 * real clock.
 */
#include "edges/EdgeReveal.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace edge_reveal_test {

const EdgeScreen mainScreen{"1", {0, 0, 1512, 982}, 33, 1};
const EdgeScreen second{"2", {1512, 0, 1512, 982}, 33, 2};

// One screen (or two), the pointer and the clock; each step runs one update.
class EdgeRevealTest : public ::testing::Test {
protected:
    EdgeReveal reveal;
    // Kept between steps, so menus, launchers and panels set by a test stay until they are
    // replaced.
    EdgeReveal::Input in;

    void SetUp() override {
        in.screens = {mainScreen};
        in.now = 100;
    }
    bool at(Point p, double now) {
        in.point = p;
        in.now = now;
        // Clears any screen chosen earlier, so that the screen follows from the new point.
        in.pointerScreenID.reset();
        return reveal.update(in);
    }
    bool lit(const std::string& key) const { return reveal.lit.count(key) > 0; }
};

TEST_F(EdgeRevealTest, MenuBandLightsAfterTheDwellAndLingersAfterTheReveal) {
    at({500, 981}, 100);
    EXPECT_TRUE(reveal.interactionActive);
    EXPECT_FALSE(lit("menu:1"));
    EXPECT_TRUE(at({500, 981}, 100.3));
    EXPECT_TRUE(lit("menu:1"));
    at({500, 962}, 100.5); // inside the lit band
    EXPECT_TRUE(reveal.interactionActive);
    at({500, 942}, 100.6); // below it
    EXPECT_FALSE(reveal.interactionActive);
    // The pointer was last inside the band at 100.5. It is still lit 0.95 s later and dark after
    // 1.1 s.
    at({500, 942}, 101.45);
    EXPECT_TRUE(lit("menu:1"));
    EXPECT_TRUE(at({500, 942}, 101.6));
    EXPECT_FALSE(lit("menu:1"));
}

TEST_F(EdgeRevealTest, LeavingBeforeTheDwellForgetsTheStart) {
    at({500, 981}, 100);
    at({500, 500}, 100.2);
    EXPECT_TRUE(reveal.since.empty());
    // Counted from the first visit at 100, the dwell would be long over by 100.5; counted from
    // this return only 0.25 s have passed, which is too short.
    at({500, 981}, 100.25);
    at({500, 981}, 100.5);
    EXPECT_FALSE(lit("menu:1"));
}

TEST_F(EdgeRevealTest, OpenMenusKeepTheBandAndLightAtOnce) {
    at({500, 981}, 100);
    at({500, 981}, 100.3);
    in.menus = {{44, {100, 700, 200, 250}}};
    at({150, 800}, 100.4);
    EXPECT_TRUE(reveal.menuNavigationActive);
    EXPECT_TRUE(lit("menu-popup:1:44"));
    // Far from the band and well past the linger time, yet the open menu keeps it lit.
    at({1200, 200}, 103);
    EXPECT_TRUE(lit("menu:1"));
}

TEST_F(EdgeRevealTest, ALauncherLightsWithoutDwell) {
    in.launchers = {{7, {400, 400, 600, 300}}};
    EXPECT_TRUE(at({10, 10}, 100));
    EXPECT_TRUE(lit("launcher:1:7"));
    EXPECT_TRUE(reveal.menuNavigationActive);
}

TEST_F(EdgeRevealTest, HiddenDockStripRevealsAwayFromTheCornersAndItsPanelsLightAtOnce) {
    in.hiddenDockEdge = DockEdge::bottom;
    // The pointer touches the bottom edge, but x 10 lies in the 24 pt left free at each end of the
    // strip.
    at({10, 1}, 100);
    EXPECT_FALSE(reveal.interactionActive);
    at({700, 1}, 100.1);
    at({700, 1}, 100.4);
    EXPECT_TRUE(lit("dock:1:hidden"));
    in.dockPanels = {{5, {300, 0, 900, 60}}};
    // The panel lights in its first step because the hidden strip was already revealed. Its region
    // is the 60 pt panel plus 40 pt of reach.
    at({700, 1}, 100.45);
    EXPECT_TRUE(lit("dock:1:5"));
    EXPECT_EQ(reveal.lit.at("dock:1:5").rect, (Rect{300, 0, 900, 100}));
}

TEST_F(EdgeRevealTest, AVisibleDockLightsWithItsReach) {
    in.dockPanels = {{5, {300, 0, 900, 60}}};
    at({700, 30}, 100);
    at({700, 30}, 100.3);
    ASSERT_TRUE(lit("dock:1:5"));
    EXPECT_EQ(reveal.lit.at("dock:1:5").rect, (Rect{300, 0, 900, 100}));
    // Within the widened region the dock stays revealed.
    at({700, 90}, 100.5);
    EXPECT_TRUE(reveal.interactionActive);
}

// A resting pointer lights nothing, even after 0.5 s, which is longer than the dwell.
TEST_F(EdgeRevealTest, ARestingPointerRevealsNothingNew) {
    in.rested = true;
    at({500, 981}, 100);
    at({500, 981}, 100.5);
    EXPECT_FALSE(lit("menu:1"));
}

TEST_F(EdgeRevealTest, APointerOnTheSecondScreenNeverRevealsTheFirstBand) {
    in.screens = {mainScreen, second};
    at({2000, 981}, 100);
    at({2000, 981}, 100.4);
    EXPECT_TRUE(lit("menu:2"));
    EXPECT_FALSE(lit("menu:1"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
