/*
 * Checks the two text forms of a rectangle, shortest exact decimals and one fixed decimal, on the
 * same input.
 */
#include "common/TextFormat.h"

#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace text_format_test {

TEST(TextFormatTest, RectangleForms) {
    struct Case {
        Rect rect;
        std::string shortest;
        std::string oneDecimal;
    };
    // Exact ties go to the even digit, so -10.25 gives -10.2 while 2.75 gives 2.8; 99.95 carries
    // over to 100.0.
    const std::vector<Case> cases = {
        {{0, 25, 1512, 982}, "(0.0, 25.0, 1512.0, 982.0)", "(0.0, 25.0, 1512.0, 982.0)"},
        {{-10.25, 0.5, 300.125, 1e-5}, "(-10.25, 0.5, 300.125, 1e-05)", "(-10.2, 0.5, 300.1, 0.0)"},
        {{1.0 / 3, 2.75, 0.1, 99.95}, "(0.3333333333333333, 2.75, 0.1, 99.95)", "(0.3, 2.8, 0.1, 100.0)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rectText(c.rect), c.shortest);
        EXPECT_EQ(rectTextOneDecimal(c.rect), c.oneDecimal);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
