/*
 * Tests the pill without a controller: first the arithmetic of layoutFor(), then a real pill on
 * simulated panels. layoutFor() turns the natural text widths, the hole and the visible frame into
 * a layout, or into nothing if the visible part of the hole is too small. show() keeps its panel
 * while only the hole moves and builds a new one when the window, name or look changes; hide()
 * drops panel and layout. The fixture shares its look flag and its list of taps with the callbacks
 * it hands over.
 */
#include "lighting/KeptWindowPill.h"

#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nokto {

TEST(KeptWindowPillLayoutTest, WidthsAndPlacement) {
    struct Case {
        std::string name;
        double appW, thisW, alwaysW;
        Rect hole, visible;
        std::optional<KeptWindowPill::Layout> expected;
    };
    const Rect screen{0, 0, 1920, 1055};
    // The natural width is the three texts plus 58: 40 + 90 + 80 + 58 = 268 is raised to 280,
    // while 100 + 120 + 150 + 58 = 428 stands. Centring gives x = 500 + 400 - 140 = 760. As y
    // grows upwards, the hole's top at 800 less 10 and the height 36 gives 754; where the visible
    // top at 1055 limits it, the result is 1009. On the narrow screen the three widths 56, 82 and
    // 24 fill the inner 162 exactly.
    const Case cases[] = {
        // Short texts on a wide screen: at least 280 wide, centred on the hole, 10 pt below its top.
        {"short name, wide screen", 40, 90, 80, {500, 200, 800, 600}, screen, {{{760, 754, 280, 36}, 40, 90, 80, 22}}},
        {"natural width above 280", 100, 120, 150, {500, 200, 800, 600}, screen,
         {{{686, 754, 428, 36}, 100, 120, 150, 22}}},
        // A visible frame 200 wide: 220 wide at its left edge + 8; inner 162 gives "this time" 82.
        {"narrow screen", 100, 120, 150, {0, 0, 200, 400}, {0, 0, 200, 400}, {{{8, 354, 220, 36}, 56, 82, 24, 22}}},
        // The hole reaches above the visible frame: the pill's top stays 10 pt below the visible part's top.
        {"hole above the visible top", 40, 90, 80, {500, 200, 800, 1000}, screen,
         {{{760, 1009, 280, 36}, 40, 90, 80, 22}}},
        {"visible part too narrow", 40, 90, 80, {0, 0, 119, 400}, screen, std::nullopt},
        {"visible part too low", 40, 90, 80, {0, 0, 400, 59}, screen, std::nullopt},
        {"hole off the visible frame", 40, 90, 80, {3000, 0, 400, 400}, screen, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptWindowPill::layoutFor(c.appW, c.thisW, c.alwaysW, c.hole, c.visible), c.expected) << c.name;
}

TEST(KeptWindowPillLayoutTest, ThisTimeShareOfTheInnerWidth) {
    // Visible frames chosen so that width - 58 (inner) is 162 (220 min) and 242 (300).
    struct Case {
        double visibleWidth;
        double thisW;
        double expected;
    };
    // "This time" may take the inner width less 80, but the limit itself is never under 60. For
    // 316 the pill is 16 narrower, 300, which leaves 242 inside and a limit of 162: 150 passes
    // unchanged and 200 is cut.
    const Case cases[] = {
        {200, 150, 82},  // inner 162: max(60, 82)
        {316, 150, 150}, // width 300, inner 242: max(60, 162) caps nothing
        {316, 200, 162},
    };
    for (const Case& c : cases) {
        const Rect visible{0, 0, c.visibleWidth, 600};
        // The other two texts ask for 300 each, so the visible width and not the natural one
        // decides.
        const auto layout = KeptWindowPill::layoutFor(300, c.thisW, 300, visible, visible);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->thisTimeWidth, c.expected) << c.visibleWidth << " " << c.thisW;
    }
}

class KeptWindowPillTest : public ::testing::Test {
protected:
    SimDesktop desk;
    bool plain = false;
    // Must be declared after desk, since it is built from the desk's panels and run loop. The look
    // is asked for through a callback, so tests can flip the flag later. The last callback returns
    // its text unchanged, which lets titles be compared literally.
    KeptWindowPill pill{{desk.panels(), desk.runLoop(), [this] { return plain; },
                         [](const std::string& s) { return s; }}};
    std::vector<std::string> taps;

    void SetUp() override { desk.addScreen({0, 0, 1920, 1080}); }

    void show(std::uint32_t window, const std::string& name, Rect hole) {
        pill.show(window, name, hole, {0, 0, 1920, 1055}, [this] { taps.push_back("this time"); },
                  [this] { taps.push_back("always"); }, [this] { taps.push_back("close"); });
    }
    Point centreOf(KeptWindowPillButton* button) {
        const Rect f = pill.currentLayout()->frame;
        // Button frames are relative to the pill, so its origin is added to get a screen point.
        return {f.x + button->frame.midX(), f.y + button->frame.midY()};
    }
};

TEST_F(KeptWindowPillTest, ShowsAtLevel102AndReusesThePanelWhileOnlyTheHoleMoves) {
    show(7, "Player", {100, 100, 900, 600});
    ASSERT_TRUE(pill.isVisible());
    const PanelId first = *pill.panel();
    EXPECT_EQ(desk.panels().level(first), 102);
    EXPECT_EQ(pill.currentAppName(), "Player");

    show(7, "Player", {300, 100, 900, 600});
    EXPECT_EQ(*pill.panel(), first);
    // The reused panel must also have moved along with the hole.
    EXPECT_EQ(desk.panels().frame(first).x, pill.currentLayout()->frame.x);

    // Another name, another window or a change of look builds it anew.
    show(7, "Player 2", {300, 100, 900, 600});
    const PanelId second = *pill.panel();
    EXPECT_NE(second, first);
    // Nothing is told of this change; the next show() has to ask and notice the new look.
    plain = true;
    show(7, "Player 2", {300, 100, 900, 600});
    EXPECT_NE(*pill.panel(), second);
    EXPECT_TRUE(pill.currentPlainLook());
}

TEST_F(KeptWindowPillTest, ButtonsRunTheLatestActions) {
    show(7, "Player", {100, 100, 900, 600});
    show(7, "Player", {110, 100, 900, 600});
    // Clicking at screen points instead of calling tap() also checks that the button frames match
    // where the panel really is.
    for (auto* button : {pill.thisTimeButton(), pill.alwaysButton(), pill.closeButton()})
        desk.click(centreOf(button));
    EXPECT_EQ(taps, (std::vector<std::string>{"this time", "always", "close"}));
    EXPECT_EQ(pill.alwaysButton()->title, "Always for Player");
}

TEST_F(KeptWindowPillTest, HideOrdersOutAndForgetsButKeepsTheHoverTime) {
    show(7, "Player", {100, 100, 900, 600});
    // The hover time must survive hide(), so it is remembered here for comparison.
    const WallTime hovered = pill.lastHoveredAt;
    pill.hide();
    EXPECT_FALSE(pill.isVisible());
    EXPECT_FALSE(pill.currentWindowID());
    EXPECT_FALSE(pill.currentLayout());
    EXPECT_EQ(pill.lastHoveredAt, hovered);
    EXPECT_TRUE(desk.panels().visiblePanels().empty());

    // A hole too small for the pill hides it.
    show(7, "Player", {100, 100, 900, 600});
    // A hole 100 wide gets no layout, so show() must take down the pill already up instead of
    // leaving it at the old place.
    show(7, "Player", {100, 100, 100, 600});
    EXPECT_FALSE(pill.isVisible());
}

} // namespace nokto
