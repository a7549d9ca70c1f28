/*
 * Runs the overlay with real effect views in place, through a dissolve to black and one back. Each
 * effect has to end by itself as the run loop advances, remove its view and leave the final
 * picture behind.
 */
#include "effects/FXView.h"

#include "OverlayFixture.h"

namespace nokto {
namespace {
namespace overlay_with_effect_views_test {

// The overlay with the real effect views drawn on the CPU.
class OverlayWithEffectViewsTest : public OverlayFixture {
protected:
    // The factory has to be in place before the first show, which asks it for the views.
    void SetUp() override {
        overlay.makeEffectView = FXView::overlayFactory(
            FXView::Services{desk.runLoop(), desk.runLoop(), desk.screens(), desk.defaults()}, desk.panels());
    }
};

TEST_F(OverlayWithEffectViewsTest, GoingDarkAndWakingPlayTheirEffectsAndSettle) {
    const auto w = addWindow({200, 200, 300, 200});
    overlay.show(screens(), {litWindow(w, 10)}, WakeEffect::dissolve, 0.36, 1.0);
    // One screen is covered, so there is one effect view.
    ASSERT_EQ(overlay.fx.size(), 1u);
    EXPECT_FALSE(overlay.screenBlackSettled);
    // One second is well past the effect's 0.36 s.
    desk.runLoop().advanceBy(1.0);
    EXPECT_TRUE(overlay.screenBlackSettled);
    EXPECT_TRUE(overlay.fx.empty());
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
    EXPECT_TRUE(shows({350, 300}, blue));

    int hidden = 0;
    overlay.hide(WakeEffect::dissolve, [&] { ++hidden; }, 0.48);
    EXPECT_TRUE(overlay.hidingFX);
    desk.runLoop().advanceBy(1.0);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(overlay.hidingFX);
    EXPECT_TRUE(overlay.fx.empty());
    EXPECT_FALSE(desk.isBlackAt({50, 50}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
