/*
 * Runs one drag in follow mode over a dark window, with the times passed in by hand, to check when
 * resting there lights it.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace drag_target_test {

class DragTargetTest : public LightingFixture {};

TEST_F(DragTargetTest, DragRestingOnADarkWindowLightsIt) {
    const WindowInfo dark = addWindow(10, "Finder", {100, 100, 600, 400});
    const Point over{300, 800};
    const auto drag = [&](WallTime now, Point p, double pause = 0) {
        inScene([&] { c().followDragTarget(DragScope::follow, now, p, pause); });
    };
    drag(10, over);
    // The pointer has moved about 11 points, yet the dwell still counts from 10: small movements
    // do not restart it.
    drag(10.5, {310, 805});
    EXPECT_FALSE(c().scene.spot.count(dark.id));
    drag(10.55, {312, 800});
    ASSERT_TRUE(c().scene.spot.count(dark.id)) << "lit 0.55 s after the dwell began";
    EXPECT_TRUE(logged("Follow: drag target: lighting Finder (100.0, 100.0, 600.0, 400.0)"));
    EXPECT_GE(overlayUpdates, 1);

    drag(11, over);
    EXPECT_FALSE(L().dragHoverTarget) << "an already lit target clears the dwell";
}

} // namespace
} // anonymous namespace
} // namespace nokto
