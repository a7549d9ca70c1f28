/*
 * Checks the layout, keys and wording of the picker in which windows are marked to keep or vanish.
 * The functions are called directly with plain values, without a desktop or a picker on screen.
 * Rectangles have y going up, so a window's top edge is y plus height. The card gets a place only
 * where it is in view and free of obstacles and front windows; otherwise the result is empty.
 */
#include "modes/CustomPickerLayout.h"

#include "platform/Input.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace custom_picker_layout_test {

TEST(CustomPickerLayoutTest, VisiblePieces) {
    struct Case {
        const char* what;
        std::vector<Rect> occluders;
        Rect rect;
        std::vector<Rect> expected;
    };
    const Rect screen{0, 0, 1000, 800};
    // In the cut-through case the lower and upper strips take the full width of 200, and the left
    // and right ones only the occluder's height of 20, so no pieces overlap.
    const std::vector<Case> cases = {
        {"nothing in front", {}, {100, 100, 200, 100}, {{100, 100, 200, 100}}},
        {"cut by the screen", {}, {900, 700, 200, 200}, {{900, 700, 100, 100}}},
        {"off the screen", {}, {1100, 0, 50, 50}, {}},
        {"wholly covered", {{0, 0, 500, 500}}, {100, 100, 200, 100}, {}},
        {"a front window in its middle: below, above, left, right", {{150, 120, 50, 20}}, {100, 100, 200, 100},
         {{100, 100, 200, 20}, {100, 140, 200, 60}, {100, 120, 50, 20}, {200, 120, 100, 20}}},
        {"an occluder beside it", {{400, 100, 10, 10}}, {100, 100, 200, 100}, {{100, 100, 200, 100}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visiblePieces(c.occluders, c.rect, screen), c.expected) << c.what;
}

TEST(CustomPickerLayoutTest, CardFrame) {
    struct Case {
        const char* what;
        std::vector<Rect> obstacles;
        std::vector<Rect> occluders;
        Rect window;
        Rect screen;
        std::optional<Rect> expected;
    };
    const Rect screen{0, 0, 1000, 800};
    // The card is 300 x 78 and centred on the window. Inside the large window its top is 8 pt
    // below the edge: 400 - 8 - 78 = 314. Above a small one it sits 6 pt higher than the top, 360
    // + 6 = 366; below it, 700 - 6 - 78 = 616. With the screen ending at 430, 366 + 78 = 444 does
    // not fit, and neither does 216 below. A blocked card is dropped, not shifted.
    const std::vector<Case> cases = {
        {"a large window: inside its top edge", {}, {}, {100, 100, 400, 300}, screen, Rect{150, 314, 300, 78}},
        {"a small window: above it", {}, {}, {400, 300, 100, 60}, screen, Rect{300, 366, 300, 78}},
        {"a small window at the top: below it", {}, {}, {400, 700, 100, 60}, screen, Rect{300, 616, 300, 78}},
        {"a small window with no room above or below", {}, {}, {400, 300, 100, 60}, {0, 250, 1000, 180}, std::nullopt},
        {"a narrow screen", {}, {}, {10, 10, 150, 100}, {0, 0, 195, 800}, std::nullopt},
        {"a low screen", {}, {}, {10, 10, 150, 80}, {0, 0, 1000, 93}, std::nullopt},
        {"wholly covered", {}, {{0, 0, 1000, 800}}, {100, 100, 400, 300}, screen, std::nullopt},
        {"the card would meet an obstacle", {{100, 350, 800, 20}}, {}, {100, 100, 400, 300}, screen, std::nullopt},
        {"the card would meet a front window", {}, {{140, 320, 20, 20}}, {100, 100, 400, 300}, screen, std::nullopt},
        {"pulled inside the screen's left edge", {}, {}, {-300, 100, 400, 300}, screen, Rect{8, 314, 300, 78}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardFrame(c.obstacles, c.occluders, c.window, c.screen), c.expected) << c.what;
}

TEST(CustomPickerLayoutTest, KeysAndPanelFrame) {
    struct Case {
        std::uint16_t key;
        std::uint32_t modifiers;
        CustomPickerKey kind;
    };
    // Shift turns tab round but leaves keep as it is, while Command or Control makes even a known
    // key count as other, so shortcuts don't trigger the picker's actions.
    const std::vector<Case> cases = {
        {KeyCode::returnKey, 0, CustomPickerKey::done}, {76, 0, CustomPickerKey::done},
        {KeyCode::escape, 0, CustomPickerKey::done},    {KeyCode::tab, 0, CustomPickerKey::next},
        {KeyCode::tab, modifierShift, CustomPickerKey::previous},
        {KeyCode::k, 0, CustomPickerKey::keep},         {KeyCode::k, modifierShift, CustomPickerKey::keep},
        {9, 0, CustomPickerKey::vanish},                {32, 0, CustomPickerKey::undo},
        {1, 0, CustomPickerKey::scope},                 {15, 0, CustomPickerKey::rest},
        {KeyCode::l, 0, CustomPickerKey::list},         {KeyCode::k, modifierCommand, CustomPickerKey::other},
        {KeyCode::returnKey, modifierControl, CustomPickerKey::other}, {KeyCode::a, 0, CustomPickerKey::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickerKeyKind(c.key, c.modifiers), c.kind) << c.key << " with " << c.modifiers;

    // Centred at 760 wide, (1920 - 760) / 2 = 580, and 16 pt above the screen's lower edge at 40.
    EXPECT_EQ(pickerPanelFrame({0, 40, 1920, 1040}, 230), (Rect{580, 56, 760, 230}));
    EXPECT_EQ(pickerPanelFrame({0, 0, 400, 300}, 230), (Rect{12, 16, 376, 36})) << "narrow: more room above";
    // The controls take the height their content needs, past the room left for the list on a small screen,
    // never past the screen.
    EXPECT_EQ(controlsPanelFrame({0, 40, 1920, 1040}, 258), (Rect{580, 56, 760, 258}));
    EXPECT_EQ(controlsPanelFrame({0, 0, 640, 480}, 298), (Rect{12, 16, 616, 298}));
    // Asked for 400 on a 300 pt screen, it gets 300 - 2 * 16 = 268, which keeps 16 pt free above
    // and below.
    EXPECT_EQ(controlsPanelFrame({0, 0, 400, 300}, 400), (Rect{12, 16, 376, 268}));
}

TEST(CustomPickerLayoutTest, Texts) {
    EXPECT_EQ(itemLabel("Safari", ""), "Safari");
    EXPECT_EQ(itemLabel("Safari", "News"), "Safari, News");
    EXPECT_EQ(itemSubject("Safari", "", "en"), "Safari, window");
    // The flag picks the scope: false names all windows of the app, true only the one item, using
    // the last argument.
    EXPECT_EQ(actionLabel(CustomAction::keep, false, "Safari", "Safari, News"), "Keep all Safari windows lit");
    EXPECT_EQ(actionLabel(CustomAction::vanish, false, "Safari", "Safari, News"), "Vanish all Safari windows");
    EXPECT_EQ(actionLabel(CustomAction::keep, true, "Safari", "Safari, News"), "Keep Safari, News, lit");
    EXPECT_EQ(actionLabel(CustomAction::vanish, true, "Safari", "Safari, News"), "Vanish Safari, News");
}

} // namespace
} // anonymous namespace
} // namespace nokto
