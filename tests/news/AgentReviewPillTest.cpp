/*
 * Checks the pill that offers an agent's finished work for review: its frame, its texts and its
 * life on the simulated desktop. The frame follows from text width, window and screen alone.
 * Showing the pill puts a panel over the window and starts a time after which it hides, so those
 * tests black out first and then move simulated time.
 */
#include "NewsFixture.h"

#include "backends/sim/SimAppearance.h"
#include "common/Localization.h"

namespace nokto {
namespace {
namespace agent_review_pill_test {

using AgentReviewPillTest = NewsFixture;

TEST_F(AgentReviewPillTest, FrameFollowsTheVisiblePartOfTheWindow) {
    const Rect screen{0, 0, 1000, 800};
    struct Case {
        const char* name;
        double textWidth;
        Rect window;
        std::optional<Rect> frame;
    };
    // The width is the text plus 62, at least 200 and here at most 984: 50 gives 200, 400 gives
    // 462. The pill is centred on the window, so x = 300 - 231 = 69, and y = 400 - 12 - 34 = 354.
    // In the last row the window runs off the screen and x is held at 1000 - 8 - 200 = 792.
    const std::vector<Case> cases{
        {"too small a visible part", 100, {960, 100, 300, 300}, std::nullopt},
        {"too low", 100, {100, 100, 300, 59}, std::nullopt},
        {"a short name: 200 pt", 50, {100, 100, 400, 300}, Rect{200, 354, 200, 34}},
        {"a long name grows the pill", 400, {100, 100, 400, 300}, Rect{69, 354, 462, 34}},
        {"at most the visible width less 16", 2000, {100, 100, 400, 300}, Rect{8, 354, 984, 34}},
        {"pushed in from the right edge", 50, {850, 300, 400, 300}, Rect{792, 554, 200, 34}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(agentReviewPillFrame(k.textWidth, k.window, screen), k.frame);
    }
}

TEST_F(AgentReviewPillTest, TextsInEnglishAndSpanish) {
    EXPECT_EQ(agentReviewPillText("Claude", "en"), "Claude finished \u00b7 Review work");
    // The language code is matched without regard to case.
    EXPECT_EQ(agentReviewPillText("Claude", "ES"), "Claude termin\u00f3 \u00b7 Revisa el trabajo");
    EXPECT_EQ(localized("Close", "es"), "Cerrar");
}

TEST_F(AgentReviewPillTest, ALevel102PanelPlainWhenAskedAndASecondShowRestartsItsTime) {
    blackOut(); // off the black the main tick takes the pill down
    AgentReviewPill& pill = news().reviewPill();
    pill.show(7, "Claude", {100, 100, 400, 300}, {0, 0, 1000, 800}, 8);
    ASSERT_TRUE(pill.isVisible());
    EXPECT_EQ(desk.panels().level(*pill.panel()), 102);
    EXPECT_FALSE(pill.currentPlainLook());
    EXPECT_EQ(pill.closeLabel(), "Close");
    advance(6);
    desk.appearance().setFlags({.increaseContrast = true});
    pill.show(7, "Claude", {100, 100, 400, 300}, {0, 0, 1000, 800}, 8);
    EXPECT_TRUE(pill.currentPlainLook());
    // Now 12 s after the first show but 6 s after the second; the pill is due to hide at 14 s, and
    // the next step reaches 14.5 s.
    advance(6);
    EXPECT_TRUE(pill.isVisible()) << "the second show restarted the 8 s";
    advance(2.5);
    EXPECT_FALSE(pill.isVisible());
    pill.show(7, "Claude", {100, 100, 400, 300}, {0, 0, 1000, 800}, 8);
    // Only 10 pt of this window's width lie on the screen, too little for a frame.
    pill.show(7, "Claude", {990, 100, 400, 300}, {0, 0, 1000, 800}, 8);
    EXPECT_FALSE(pill.isVisible()) << "no room: the earlier pill is hidden too";
}

TEST_F(AgentReviewPillTest, TheCloseButtonHidesIt) {
    blackOut();
    AgentReviewPill& pill = news().reviewPill();
    pill.show(7, "Claude", {100, 100, 400, 300}, {0, 0, 1000, 800}, 8);
    const Rect frame = desk.panels().frame(*pill.panel());
    const Rect close = pill.closeButton()->frame;
    // The button's frame is relative to its panel, so the panel's origin is added to get the point
    // on the screen.
    desk.click({frame.x + close.midX(), frame.y + close.midY()});
    advance(0.1);
    EXPECT_FALSE(pill.isVisible());
}

} // namespace
} // anonymous namespace
} // namespace nokto
