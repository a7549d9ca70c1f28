/*
 * Checks the rules by which a rectangle inside a window follows that window when it moves or
 * shrinks, using tables of plain numbers and no desktop. The tables cover the limits of a
 * proportional shrink, the remapping of a rectangle from old to new bounds, and intersections with
 * values that are not finite.
 */
#include "video/KeptWindowGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace nokto {

TEST(KeptWindowGeometryTest, ProportionalShrink) {
    struct Case {
        std::string name;
        WindowRect old, next;
        bool expected;
    };
    // Both sides must shrink by nearly the same factor: 0.5 and 0.51 pass, 0.6 and 0.5 do not. On
    // a small window a 2 pt difference is still accepted, 50 x 52 from 100 x 100.
    const Case cases[] = {
        {"same size", {0, 0, 1600, 900}, {10, 10, 1600, 900}, false},
        {"half", {0, 0, 1600, 900}, {0, 0, 800, 450}, true},
        {"factors 0.5 and 0.51", {0, 0, 1000, 1000}, {0, 0, 500, 510}, true},
        {"factors 0.6 and 0.5", {0, 0, 1000, 1000}, {0, 0, 600, 500}, false},
        {"off by 2 pt on a small window", {0, 0, 100, 100}, {0, 0, 50, 52}, true},
        {"off by 3 pt on a small window", {0, 0, 100, 100}, {0, 0, 50, 53}, false},
        {"ends below 30 pt", {0, 0, 60, 60}, {0, 0, 29, 29}, false},
        {"factor below 0.08", {0, 0, 1000, 1000}, {0, 0, 70, 70}, false},
        {"from under 60 pt", {0, 0, 59, 59}, {0, 0, 30, 30}, false},
        {"grows", {0, 0, 800, 450}, {0, 0, 1600, 900}, false},
        {"narrower only", {0, 0, 1000, 1000}, {0, 0, 500, 1000}, false},
        {"not finite", {0, 0, 1000, INFINITY}, {0, 0, 500, 500}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isProportionalShrink(c.old, c.next), c.expected) << c.name;
}

TEST(KeptWindowGeometryTest, RemapRect) {
    struct Case {
        std::string name;
        WindowRect rect, old, next;
        std::optional<WindowRect> expected;
    };
    // In the halved row the offset from the window's corner is scaled too: 100 + (200 - 100) * 0.5
    // = 150. In the cut row the moved rectangle would reach 1350, but the window ends at 1050,
    // which leaves 100 of its width.
    const Case cases[] = {
        {"moved", {100, 100, 400, 200}, {0, 0, 1000, 800}, {50, -20, 1000, 800}, WindowRect{150, 80, 400, 200}},
        {"moved and cut", {900, 100, 400, 200}, {0, 0, 1000, 800}, {50, 0, 1000, 800}, WindowRect{950, 100, 100, 200}},
        {"shrunk by half", {200, 100, 400, 200}, {100, 0, 1000, 800}, {100, 0, 500, 400}, WindowRect{150, 50, 200, 100}},
        {"cut to the old bounds first", {-100, 0, 300, 200}, {0, 0, 1000, 800}, {0, 0, 500, 400},
         WindowRect{0, 0, 100, 100}},
        {"resized otherwise", {0, 0, 10, 10}, {0, 0, 1000, 800}, {0, 0, 600, 800}, std::nullopt},
        {"outside the old bounds", {2000, 0, 10, 10}, {0, 0, 1000, 800}, {0, 0, 500, 400}, std::nullopt},
        {"not finite", {NAN, 0, 10, 10}, {0, 0, 1000, 800}, {5, 5, 1000, 800}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remapRect(c.rect, c.old, c.next), c.expected) << c.name;
}

TEST(KeptWindowGeometryTest, FiniteIntersection) {
    EXPECT_EQ(finiteIntersection({0, 0, 10, 10}, {5, 5, 10, 10}), (WindowRect{5, 5, 5, 5}));
    EXPECT_EQ(finiteIntersection({0, 0, 10, 10}, {10, 0, 10, 10}), std::nullopt); // edges touch
    // An infinite size still gives a finite overlap, while a NaN gives none.
    EXPECT_EQ(finiteIntersection({0, 0, 10, 10}, {0, 0, 10, INFINITY}), (WindowRect{0, 0, 10, 10}));
    EXPECT_EQ(finiteIntersection({0, 0, 10, 10}, {NAN, 0, 10, 10}), std::nullopt);
}

} // namespace nokto
