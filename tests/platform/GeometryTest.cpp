/*
 * Keeps screen rectangles, measured from the bottom left, apart from window-server rectangles,
 * measured from the top left. Static assertions check at compile time that the two conventions do
 * not mix, and one table of cases checks the conversions both ways.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace nokto {
namespace {
namespace geometry_test {

// A rectangle or point of one convention never stands for one of the other, and what combines rectangles
// takes one convention at a time: mixing them must not compile.
template <class A, class B>
concept Intersectable = requires(A a, B b) { intersection(a, b); };
template <class A, class B>
concept Unitable = requires(A a, B b) { unionRect(a, b); };
template <class R, class T>
concept Containable = requires(R r, T t) { r.contains(t); };

// Implicit conversion is refused in both directions, so a change of convention has to go through
// toScreen or toWindowServer, where the height is given.
static_assert(!std::is_convertible_v<WindowRect, Rect> && !std::is_convertible_v<Rect, WindowRect>);
static_assert(!std::is_convertible_v<WindowPoint, Point> && !std::is_convertible_v<Point, WindowPoint>);
static_assert(Intersectable<Rect, Rect> && Intersectable<WindowRect, WindowRect>);
static_assert(!Intersectable<Rect, WindowRect> && !Intersectable<WindowRect, Rect>);
static_assert(Unitable<WindowRect, WindowRect> && !Unitable<Rect, WindowRect> && !Unitable<WindowRect, Rect>);
static_assert(Containable<Rect, Point> && Containable<WindowRect, WindowPoint>);
static_assert(!Containable<Rect, WindowPoint> && !Containable<WindowRect, Point>);
static_assert(!Containable<Rect, WindowRect> && !Containable<WindowRect, Rect>);

TEST(GeometryTest, ConversionsFlipAgainstTheFirstScreenAndUndoEachOther) {
    struct Case {
        const char* name;
        double firstScreenHeight;
        WindowRect window;
        Rect screen;
    };
    // A rectangle's new y is the height minus its y minus its own height: 1080 - 0 - 200 = 880,
    // and above the first screen 1080 + 600 - 600 = 1080. With no screen the height is 0, giving 0
    // - 10 - 30 = -40.
    const Case cases[] = {
        {"top-left corner", 1080, {0, 0, 300, 200}, {0, 880, 300, 200}},
        {"bottom edge", 1080, {10, 880, 300, 200}, {10, 0, 300, 200}},
        {"on a screen above the first", 1080, {0, -600, 800, 600}, {0, 1080, 800, 600}},
        {"no screen", 0, {5, 10, 20, 30}, {5, -40, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toScreen(c.window, c.firstScreenHeight), c.screen);
        EXPECT_EQ(toWindowServer(c.screen, c.firstScreenHeight), c.window);
        const WindowPoint topLeft = c.window.origin();
        // A point has no height to subtract, so the top left corner lands on the rectangle's maxY:
        // 1080 - 0 = 1080 = 880 + 200.
        EXPECT_EQ(toScreen(topLeft, c.firstScreenHeight), (Point{c.screen.minX(), c.screen.maxY()}));
        EXPECT_EQ(toWindowServer(toScreen(topLeft, c.firstScreenHeight), c.firstScreenHeight), topLeft);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
