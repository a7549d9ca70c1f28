#include "OverlayFixture.h"

#include <algorithm>

namespace nokto {
namespace {

using OverlayTest = OverlayFixture;

TEST_F(OverlayTest, InstantShowCutsRoundedHoleAndBacksTheWindow) {
    const auto w = addWindow({100, 100, 400, 300});
    overlay.show(screens(), {litWindow(w, 20)}, WakeEffect::instant, 0, 1.0);

    EXPECT_TRUE(overlay.isShown);
    EXPECT_TRUE(overlay.screenBlackSettled);
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
    EXPECT_TRUE(desk.isBlackAt({900, 700}));
    EXPECT_TRUE(shows({300, 250}, blue));
    // Rounded corners: the very corner of the hole is black, a point inside the arc shows the window.
    EXPECT_TRUE(desk.isBlackAt({100.5, 100.5}));
    EXPECT_TRUE(desk.isBlackAt({499.5, 399.5}));
    EXPECT_TRUE(shows({106, 106}, blue));
    EXPECT_TRUE(shows({120.5, 100.5}, blue));

    ASSERT_EQ(overlay.backings.size(), 1u);
    EXPECT_EQ(behind(w), desk.panels().windowNumber(overlay.backings.front()));

    overlay.hide(WakeEffect::instant, nullptr, 0);
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    EXPECT_FALSE(desk.isBlackAt({50, 50}));
}

TEST_F(OverlayTest, UnchangedUpdateMakesNoPanelCalls) {
    const auto a = addWindow({100, 100, 300, 200});
    const auto b = addWindow({500, 300, 300, 200}, red);
    const std::vector<Lit> lit{litWindow(a, 10), litWindow(b, 0)};
    overlay.show(screens(), lit, WakeEffect::instant, 0, 1.0);
    overlay.update(screens(), lit, stack());
    desk.panels().resetPanelCallCounts();
    const int skipped = overlay.backingOrderStats.skipped;
    overlay.update(screens(), lit, stack());
    EXPECT_EQ(desk.panels().panelCallCount(), 0u);
    EXPECT_EQ(overlay.backingOrderStats.skipped, skipped + 2);
}

} // namespace
} // namespace nokto
