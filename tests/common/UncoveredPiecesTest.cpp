/*
 * Checks how a rectangle is split into the pieces that a list of holes leaves free, including the
 * order of those pieces.
 */
#include "common/UncoveredPieces.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace uncovered_pieces_test {

struct Case {
    const char* name;
    std::vector<Rect> holes;
    Rect rect;
    std::vector<Rect> expected;
};

TEST(UncoveredPiecesTest, CutsSlabsBottomToTopAndLeftToRight) {
    const Rect screen{0, 0, 100, 100};
    // The centre hole cuts slabs at y 40 and 60, and only the middle one is split sideways. The
    // overlapping holes span x 10 to 60 and 50 to 80, so they merge and leave 0 to 10 and 80 to
    // 100.
    const std::vector<Case> cases{
        {"nothing overlaps", {{200, 200, 10, 10}}, screen, {screen}},
        {"fully covered", {{-10, -10, 200, 200}}, screen, {}},
        {"touching edge only", {{100, 0, 10, 100}}, screen, {screen}},
        {"centre hole",
         {{40, 40, 20, 20}},
         screen,
         {{0, 0, 100, 40}, {0, 40, 40, 20}, {60, 40, 40, 20}, {0, 60, 100, 40}}},
        {"two overlapping holes in one slab",
         {{50, 0, 30, 100}, {10, 0, 50, 100}},
         screen,
         {{0, 0, 10, 100}, {80, 0, 20, 100}}},
        {"hole sticking out of the rect", {{-20, 90, 200, 50}}, screen, {{0, 0, 100, 90}}},
        {"empty rect", {}, {0, 0, 0, 10}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uncoveredPieces(c.holes, c.rect), c.expected) << c.name;
}

} // namespace
} // anonymous namespace
} // namespace nokto
