/*
 * Checks that cutting rectangles out of another leaves the expected pieces, in a fixed order and
 * without empty leftovers.
 */
#include "modes/RectPieces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto {
namespace {
namespace rect_pieces_test {

TEST(RectPiecesTest, CutsInTheOrderBelowAboveLeftRight) {
    struct Case {
        const char* what;
        Rect rect;
        std::vector<Rect> cutters;
        std::vector<Rect> expected;
    };
    const Rect r{0, 0, 100, 100};
    // Below means the smaller y. The middle cut leaves full-width strips under and over the
    // cutter, then sides only 20 high: 4000 + 4000 + 800 + 800 = 10000 - 400, so no pieces
    // overlap.
    const std::vector<Case> cases = {
        {"no cutters", r, {}, {r}},
        {"a cutter covering it", r, {{-10, -10, 200, 200}}, {}},
        {"a cutter in the middle", r, {{40, 40, 20, 20}},
         {{0, 0, 100, 40}, {0, 60, 100, 40}, {0, 40, 40, 20}, {60, 40, 40, 20}}},
        {"a cutter beside it", r, {{200, 0, 10, 10}}, {r}},
        {"empty and non-finite cutters count as nothing", r, {{10, 10, 0, 5}, {NAN, 0, 10, 10}}, {r}},
        {"an empty rect", {0, 0, 0, 10}, {}, {}},
        {"a non-finite rect", {0, 0, INFINITY, 10}, {}, {}},
        {"two cutters, the second cuts the pieces of the first", r, {{0, 50, 100, 50}, {0, 0, 50, 100}},
         {{50, 0, 50, 50}}},
    };
    // Comparing whole vectors makes the order of the pieces count too.
    for (const Case& c : cases)
        EXPECT_EQ(rectPieces(c.rect, c.cutters), c.expected) << c.what;
}

} // namespace
} // anonymous namespace
} // namespace nokto
