/*
 * Checks how a desktop's button layout text is parsed into the buttons left and right of the
 * title.
 */
#include "common/WindowButtonLayout.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace window_button_layout_test {

using B = WindowButton;

TEST(WindowButtonLayoutTest, ReadsTheDesktopsButtonLayout) {
    struct Case {
        const char* text;
        WindowButtonLayout layout;
    };
    // The colon separates left from right, and without one the names go left. Names that are not
    // buttons, such as appmenu or spacer, are dropped, and blanks are trimmed. A repeated button
    // keeps its first place, so the second close is ignored on both sides.
    const Case cases[] = {
        {"", {{}, {B::minimize, B::maximize, B::close}}},
        {"appmenu:minimize,maximize,close", {{}, {B::minimize, B::maximize, B::close}}},
        {"appmenu:close", {{}, {B::close}}},
        {"close,minimize,maximize:", {{B::close, B::minimize, B::maximize}, {}}},
        {"close:menu", {{B::close}, {}}},
        {"icon,spacer:  maximize , close", {{}, {B::maximize, B::close}}},
        {"close,close:close,minimize", {{B::close}, {B::minimize}}},
        {"minimize", {{B::minimize}, {}}},
        {"appmenu:", {{}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowButtonLayout::parse(c.text), c.layout) << c.text;
}

} // namespace
} // anonymous namespace
} // namespace nokto
