/*
 * Drives covers drawn over freely chosen rectangles through show, mouse events and fadeAway on the
 * simulated desk. Each show replaces the wanted set of rectangles, and the panels that take the
 * clicks are listed in input->windows. Clicks are reported at the release of the button, so a
 * panel can outlive its rectangle while it is pressed.
 */
#include "overlay/CustomCovers.h"

#include "OverlayFixture.h"

namespace nokto {
namespace {
namespace custom_covers_test {

class CustomCoversTest : public OverlayFixture {
protected:
    CustomCovers custom{desk.panels(), desk.runLoop()};
    std::vector<Rect> frames() { return {desk.screens().screens()[0].frame}; }
};

TEST_F(CustomCoversTest, TheSameCoversTwiceChangeNothing) {
    const std::vector<Rect> rects{{100, 100, 200, 200}, {500, 100, 200, 200}};
    custom.show(rects, false, frames());
    EXPECT_TRUE(desk.isBlackAt({150, 150}));
    EXPECT_FALSE(desk.isBlackAt({400, 150}));
    // Panel ids are copied so that equality below means the same panels were kept, not equal ones
    // made anew.
    const auto before = custom.input->windows;
    custom.show(rects, false, frames());
    EXPECT_EQ(custom.input->windows, before);

    // Other screens: every panel is replaced at once.
    custom.show(rects, false, std::vector<Rect>{{0, 0, 1200, 800}});
    for (PanelId p : before)
        EXPECT_FALSE(desk.panels().isVisible(p));
}

TEST_F(CustomCoversTest, ClicksFireAtTheReleaseAndAPressedCoverWaitsForIt) {
    std::vector<Point> clicks;
    int doubles = 0, triples = 0;
    custom.onClick = [&](Point p) { clicks.push_back(p); };
    custom.onDoubleClick = [&] { ++doubles; };
    custom.onTripleClick = [&] { ++triples; };
    custom.canClickAt = [](Point p) { return p.x > 120; };
    custom.show({{100, 100, 200, 200}}, false, frames());
    const PanelId panel = custom.input->windows.front();

    desk.mouseDown({110, 110});
    EXPECT_TRUE(clicks.empty());
    desk.mouseUp({110, 110}); // not counted
    desk.click({110, 110}, 2);
    desk.click({110, 110}, 3);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(triples, 1);

    // The cover's rectangle goes away while the button is down on it.
    desk.mouseDown({200, 200});
    // The pressed panel has to stay until the button comes up, or the release at {200, 200} would
    // have no cover to land on and the click would be lost.
    custom.show({}, false, frames());
    EXPECT_TRUE(desk.panels().isVisible(panel));
    desk.mouseUp({200, 200});
    EXPECT_EQ(clicks, (std::vector<Point>{{200, 200}}));
    EXPECT_FALSE(desk.panels().isVisible(panel));

    // A release after the covers were hidden fires nothing.
    custom.show({{100, 100, 200, 200}}, false, frames());
    desk.mouseDown({200, 200});
    custom.hidden = true;
    desk.mouseUp({200, 200});
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(CustomCoversTest, FadeAwayUsesLookAlikesOrTakesEverythingDown) {
    custom.show({{100, 100, 200, 200}}, false, frames());
    custom.fadeAway(0.4);
    EXPECT_TRUE(custom.input->windows.empty());
    ASSERT_EQ(custom.fadingPanels.size(), 1u);
    // Half of the 0.4 second fade gives alpha 0.5; the next 0.3 seconds carry it past the end.
    desk.runLoop().advanceBy(0.2);
    EXPECT_NEAR(desk.panels().alpha(custom.fadingPanels[0]), 0.5, 0.01);
    desk.runLoop().advanceBy(0.3);
    EXPECT_TRUE(custom.fadingPanels.empty());
    EXPECT_TRUE(desk.panels().visiblePanels().empty());

    // Two ways to get no look-alikes: a duration of zero, or covers shown with true as the second
    // argument.
    for (double duration : {0.0, 0.4}) {
        custom.show({{100, 100, 200, 200}}, duration == 0.4, frames());
        custom.fadeAway(duration);
        EXPECT_TRUE(custom.fadingPanels.empty()) << duration;
        EXPECT_TRUE(custom.hidden);
        EXPECT_TRUE(desk.panels().visiblePanels().empty());
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
