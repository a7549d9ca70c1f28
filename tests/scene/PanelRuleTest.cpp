/*
 * Checks the rules that decide from a window's owner, layer, size and process whether it is a
 * panel to keep lit. Owner names are tested first, then whole windows, then the narrower dictation
 * rule by itself.
 */
#include "scene/PanelRule.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace panel_rule_test {

TEST(PanelRuleTest, OwnersOfSystemPanelsAndLaunchers) {
    struct Case {
        const char* owner;
        bool system;
        bool launcher;
    };
    // Text after a known name is accepted, as in the rows ending in "(Editor)" and "5". Letter
    // case matters for some names: the lower-case "quick look" is refused, while an all-capitals
    // owner passes.
    const Case cases[] = {
        {"Open and Save Panel Service (Editor)", true, false},
        {"QuickLookUIService", true, false},
        {"Quick Look", true, false},
        {"quick look", false, false},
        {"UNIVERSALACCESSAUTHWARN", true, false},
        {"superwhisper", true, false},
        {"Emoji & Symbols", true, false},
        {"Alfred", false, true},
        {"Alfred 5", false, true},
        {"alfred", false, false},
        {"Editor", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSystemPanelOwner(c.owner), c.system) << c.owner;
        EXPECT_EQ(isLauncherOwner(c.owner), c.launcher) << c.owner;
    }
}

TEST(PanelRuleTest, LitPanelsByLayerSizeAndScreen) {
    constexpr double H = 1080;
    const std::vector<Rect> covered{{0, 0, 1920, 1080}};
    struct Case {
        const char* name;
        WindowInfo w;
        bool lit;
    };
    // Bounds are x, y, width, height, and the last number is the layer. Rows sit next to limits: a
    // launcher 199 wide fails and one 200 wide passes, and 1918 x 1078 already counts as filling
    // the screen. Process 99 is passed as our own, so its panel is refused despite a system owner
    // name.
    const Case cases[] = {
        {"launcher 199 x 300", {1, 10, "Alfred", {100, 100, 199, 300}, 3}, false},
        {"launcher 200 x 60", {2, 10, "Alfred", {100, 100, 200, 60}, 3}, true},
        {"launcher filling the screen", {3, 10, "Alfred", {1, 1, 1918, 1078}, 3}, false},
        {"launcher at layer 0", {4, 10, "Alfred", {100, 100, 400, 300}, 0}, false},
        {"launcher at layer 24", {5, 10, "Raycast", {100, 100, 400, 300}, 24}, true},
        {"dictation tool at layer 24 by owner list", {6, 11, "Superwhisper", {100, 100, 120, 60}, 24}, true},
        {"dictation tool too small", {7, 11, "Superwhisper", {100, 100, 90, 40}, 5}, false},
        {"our own panel", {8, 99, "Quick Look", {100, 100, 400, 300}, 3}, false},
        {"ordinary app panel", {9, 12, "Editor", {100, 100, 400, 300}, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLitPanel(c.w, 99, covered, H), c.lit) << c.name;

    // Layer 23 passes and 24 does not, so the dictation row at layer 24 above is lit through its
    // owner and not through this rule.
    EXPECT_TRUE(isDictationPanel({1, 1, "SuperWhisper", {0, 0, 100, 36}, 23}));
    EXPECT_FALSE(isDictationPanel({1, 1, "SuperWhisper", {0, 0, 100, 36}, 24}));
    EXPECT_FALSE(isDictationPanel({1, 1, "SuperWhisper", {0, 0, 721, 36}, 5}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
