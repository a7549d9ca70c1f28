/*
 * Checks which windows are lit along with a lit one: sheets, panels, pop-overs and a browser's
 * side window. The single-pair test judges process, layer, position and overlap, and
 * addCompanionWindows applies the rule to a window list given front to back, repeating it so that
 * a companion can bring in its own. The rule object remembers recorded pairs, anchors and side
 * window owners between calls, so the order of calls within a test matters, and tests that need a
 * clean start build a new one.
 */
#include "modes/CompanionWindows.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace companion_windows_test {

WindowInfo window(std::uint32_t id, std::int32_t pid, const std::string& owner, WindowRect bounds, int layer = 0) {
    return WindowInfo{id, pid, owner, bounds, layer};
}

// Spans x 100 to 1100 and y 100 to 900, with its middle at x = 600; the positions in the cases are
// chosen against these edges.
const WindowInfo editor = window(1, 10, "Editor", {100, 100, 1000, 800});

// The single-pair test at its limits: the admission by process and layer and the overlap rules.
TEST(CompanionWindowsTest, PairTestAtItsLimits) {
    struct Case {
        const char* what;
        WindowInfo candidate;
        WindowInfo lit;
        bool companion;
    } cases[] = {
        {"itself", editor, editor, false},
        {"a lit window off layer 0 has none", window(2, 10, "Editor", {400, 300, 200, 200}, 3),
         window(1, 10, "Editor", {100, 100, 1000, 800}, 3), false},
        {"a sheet, centred within 4 pt", window(2, 10, "Editor", {350, 100, 500, 300}), editor, true},
        {"a same-app layer-0 window overlapping half is not one by overlap alone",
         window(2, 10, "Editor", {600, 100, 1000, 800}), editor, false},
        {"a floating panel, mid-x exactly 12 pt apart, 30 % inside", window(2, 10, "Editor", {462, 780, 300, 400}, 3),
         editor, true},
        {"a floating panel off centre, wider than tall", window(2, 10, "Editor", {700, 780, 400, 300}, 3), editor,
         false},
        {"another app's layer-0 window", window(2, 11, "Notes", {300, 300, 200, 200}), editor, false},
        {"another app's system panel", window(2, 11, "Xdg-desktop-portal-gtk", {300, 300, 400, 300}), editor, true},
        {"a negative layer is never admitted", window(2, 10, "Editor", {300, 300, 200, 200}, -1), editor, false},
        {"a small window inside it", window(2, 10, "Editor", {200, 200, 300, 200}), editor, true},
    };
    for (const Case& c : cases) {
        // A new rule for each case: the cases reuse numbers 1 and 2, so a remembered pair would
        // change later answers.
        CompanionWindows rule;
        EXPECT_EQ(rule.isCompanionWindow(c.candidate, c.lit, CompanionRecord::no), c.companion) << c.what;
    }
}

// A browser's narrow side window: its size, shape and gap, ends included.
TEST(CompanionWindowsTest, BrowserSideWindowAtItsLimits) {
    const WindowInfo browser = window(20, 30, "Google Chrome", {0, 100, 1200, 1300});
    struct Case {
        const char* what;
        WindowInfo candidate;
        bool side;
    } cases[] = {
        {"400 pt wide", window(21, 30, "Google Chrome", {1210, 100, 400, 600}), true},
        {"595 x 920", window(21, 30, "Google Chrome", {1210, 100, 595, 920}), true},
        {"596 pt wide", window(21, 30, "Google Chrome", {1210, 100, 596, 920}), false},
        {"not taller than 1.25 times its width", window(21, 30, "Google Chrome", {1210, 100, 594, 740}), false},
        {"a side gap of exactly 750 pt", window(21, 30, "Google Chrome", {1950, 100, 400, 600}), true},
        {"a side gap of 751 pt", window(21, 30, "Google Chrome", {1951, 100, 400, 600}), false},
        {"not a browser", window(21, 30, "Editor", {1210, 100, 400, 600}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompanionWindows::isBrowserSideWindow(c.candidate, browser), c.side) << c.what;
    const WindowInfo firefox = window(20, 30, "firefox", {0, 100, 1200, 1300});
    EXPECT_TRUE(CompanionWindows::isBrowserSideWindow(window(21, 30, "firefox", {1210, 100, 400, 600}), firefox));
}

TEST(CompanionWindowsTest, ARecordedPairMakesALaterOverlapEnough) {
    CompanionWindows rule;
    const WindowInfo neighbour = window(2, 10, "Editor", {600, 100, 1000, 800});
    ASSERT_FALSE(rule.isCompanionWindow(neighbour, editor, CompanionRecord::yes));
    // Has the neighbour's number 2 but sits centred on the editor, so it passes on its own. The
    // pair is remembered by number, which lets the neighbour's bounds pass afterwards.
    const WindowInfo sheet = window(2, 10, "Editor", {350, 100, 500, 300});
    ASSERT_TRUE(rule.isCompanionWindow(sheet, editor, CompanionRecord::yes)); // recorded as a pair
    EXPECT_TRUE(rule.isCompanionWindow(neighbour, editor, CompanionRecord::no)) << "the remembered pair overlaps enough";
    // Takes the numbers still present; a pair with a member not among them is forgotten.
    rule.prune({1}); // window 2 left the list
    EXPECT_FALSE(rule.isCompanionWindow(neighbour, editor, CompanionRecord::no));
}

TEST(CompanionWindowsTest, AnEmptyLitSetOrOneWindowGivesNoneButTheWindowsBecomeAnchors) {
    CompanionWindows rule;
    const WindowInfo sheet = window(2, 10, "Editor", {350, 100, 500, 300});
    EXPECT_TRUE(rule.addCompanionWindows({}, {sheet, editor}).empty());
    EXPECT_TRUE(rule.addCompanionWindows({1}, {editor}).empty());
    EXPECT_TRUE(rule.isAnchor(1));
    // Window 2 was only in the first call's list, so an anchor outlasts a later list without it.
    EXPECT_TRUE(rule.isAnchor(2));
}

TEST(CompanionWindowsTest, TheClosureFollowsChainsFrontToBack) {
    CompanionWindows rule;
    const WindowInfo sheet = window(2, 10, "Editor", {350, 100, 500, 300});
    const WindowInfo popover = window(3, 10, "Editor", {500, 150, 200, 150}, 8); // over the sheet
    const WindowInfo other = window(4, 11, "Notes", {0, 0, 300, 300});
    const auto found = rule.addCompanionWindows({1}, {popover, sheet, other, editor});
    // The result is in the order of joining, not of the list: the pop-over is listed first but
    // comes second. The lit editor itself is not returned.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, 2u) << "the sheet joins in the first pass";
    EXPECT_EQ(found[1].id, 3u) << "the pop-over on the sheet in the next";
}

TEST(CompanionWindowsTest, ANewBrowserWindowIsLinkedToItsOwnerAndToNoOtherWindow) {
    CompanionWindows rule;
    const WindowInfo main = window(20, 30, "Google Chrome", {0, 100, 1200, 1000});
    const WindowInfo other = window(22, 30, "Google Chrome", {1700, 100, 1200, 1000});
    // Has to come before the side window appears: it makes these two known, so that window 21 is
    // the new one in the next call.
    rule.addCompanionWindows({20}, {main, other}); // both seen: anchors
    // Its gap is 10 pt to the main window and 40 pt to the other. Both are near enough for a side
    // window, so it is the recorded owner that rules out the other.
    const WindowInfo side = window(21, 30, "Google Chrome", {1210, 100, 450, 700});
    const auto found = rule.addCompanionWindows({20}, {side, main, other});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 21u);
    EXPECT_EQ(rule.owners().at(21), 20u);
    EXPECT_FALSE(rule.isCompanionWindow(side, other, CompanionRecord::no)) << "linked to its owner only";
}

TEST(CompanionWindowsTest, ABrowserWindowBehindAnotherOfItsAppIsNotLinked) {
    CompanionWindows rule;
    const WindowInfo main = window(20, 30, "Google Chrome", {0, 100, 1200, 1000});
    rule.addCompanionWindows({20}, {main, window(99, 5, "Term", {0, 0, 10, 10})});
    const WindowInfo side = window(21, 30, "Google Chrome", {1210, 100, 450, 700});
    // The same shape and gap as the window that is linked in the test above; here it is listed
    // behind the main window, and that alone prevents the link.
    rule.addCompanionWindows({20}, {main, side});
    EXPECT_FALSE(rule.owners().count(21)) << "only the front layer-0 window of the app is a candidate";
}

TEST(CompanionWindowsTest, WhenBothOfAPairAreLitThePassMovesOn) {
    CompanionWindows rule;
    const WindowInfo sheet = window(2, 10, "Editor", {350, 100, 500, 300});
    // The sheet would be the editor's companion, but it is lit already, so there is nothing to
    // add.
    EXPECT_TRUE(rule.addCompanionWindows({1, 2}, {sheet, editor}).empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
