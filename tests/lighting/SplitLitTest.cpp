/*
 * Tests the geometry of lit holes: their corner radius, their clipping and division into pieces,
 * and the check for a rectangle that covers a whole screen. makeLit and wholeLit produce a Lit,
 * frontCuts maps a lit window's number to the rectangles that cut it, and splitLit turns a Lit and
 * such rectangles into pieces. The functions are called directly, without a desktop, and those
 * that deal with windows take the height H to convert between screen and window server
 * coordinates.
 */
#include "scene/ScreenCoverage.h"
#include "lighting/SplitLit.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace split_lit_test {

constexpr double H = 1000;

// A window whose screen frame is (100, 100, 800, 600).
const WindowInfo window{7, 70, "Player", toWindowServer(Rect{100, 100, 800, 600}, H), 0};

TEST(SplitLitTest, CornerRuleRoundsOnlyAWindowsFirstInnerPart) {
    struct Case {
        const char* name;
        Rect hole;
        int index;
        HoleKind kind;
        double radius;
    };
    // The radius is a quarter of the shorter side, at most 16: 30 / 4 gives 7.5, while 300 / 4 is
    // capped. A hole that reaches two opposite edges is square. The band from 102 to 899 lies 2
    // and 1 pt from the edges at 100 and 900, so it counts as reaching both; one starting at 104
    // misses the left edge and is rounded.
    const Case cases[] = {
        {"video inside the window", {200, 200, 400, 300}, 0, HoleKind::window, 16},
        {"small video: a quarter of its shorter side", {200, 200, 40, 30}, 0, HoleKind::window, 7.5},
        {"second part (chat column) stays square", {200, 200, 400, 300}, 1, HoleKind::window, 0},
        {"page area of a video page", {200, 200, 400, 300}, 0, HoleKind::videoPage, 0},
        {"the whole window", {100, 100, 800, 600}, 0, HoleKind::window, 0},
        {"band within 3 pt of both sides", {102, 300, 797, 200}, 0, HoleKind::window, 0},
        {"band across the height", {300, 98, 200, 603}, 0, HoleKind::window, 0},
        {"4 pt from one side is inside", {104, 300, 796, 200}, 0, HoleKind::window, 16},
        {"empty hole", {200, 200, 0, 300}, 0, HoleKind::window, 0},
    };
    for (const Case& c : cases) {
        const Lit lit = makeLit(c.hole, window, Backing::backed, c.index, c.kind, H);
        EXPECT_EQ(lit.cornerRadius, c.radius) << c.name;
        // Nothing has been cut yet, so there is no larger hole whose corners must be kept.
        EXPECT_FALSE(lit.cornerBounds) << c.name;
        EXPECT_TRUE(lit.backed) << c.name;
    }
}

TEST(SplitLitTest, PiecesStayInsideTheWindowAndKeepTheWholeHolesCorners) {
    const Lit rounded{{200, 200, 400, 300}, window, true, 16, std::nullopt};
    // The cut spans 350 to 450 of a hole from 200 to 600, leaving two pieces 150 wide. Each
    // carries the whole hole as cornerBounds, which records where the rounded corners belong.
    const auto halves = splitLit(rounded, {{350, 0, 100, 1000}}, H);
    ASSERT_EQ(halves.size(), 2u);
    for (const Lit& piece : halves) {
        EXPECT_EQ(piece.cornerRadius, 16);
        EXPECT_EQ(piece.cornerBounds, rounded.hole);
    }
    EXPECT_EQ(halves[0].hole, (Rect{200, 200, 150, 300}));
    EXPECT_EQ(halves[1].hole, (Rect{450, 200, 150, 300}));

    const Lit square{{0, 0, 2000, 2000}, window, true, 0, std::nullopt};
    // With no cuts the call still clips: 0 to 2000 across becomes the window's 100 to 900.
    const auto clipped = splitLit(square, {}, H);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].hole, (Rect{100, 100, 800, 600})) << "a hole never reaches outside its window";
    EXPECT_FALSE(clipped[0].cornerBounds);

    EXPECT_TRUE(splitLit(Lit{{1000, 0, 50, 50}, window, true, 0, std::nullopt}, {}, H).empty())
        << "a part whose window lies off its hole disappears";
    // This entry has number 0 and empty bounds; clipping to those bounds would leave nothing of
    // the hole.
    const Lit edge{{0, 0, 5000, 30}, WindowInfo{0, 0, "menu bar or Dock", {}, 0}, false, 0, std::nullopt};
    EXPECT_EQ(splitLit(edge, {}, H).at(0).hole, edge.hole) << "parts of no window are never clipped";
}

TEST(SplitLitTest, WindowsInFrontCutExceptLowWindowsOfTheSameApp) {
    const Lit lit = wholeLit(window, Backing::backed, H);
    struct Case {
        const char* name;
        WindowInfo front;
        bool cuts;
    };
    // The same app means the same process, 70 here. Its windows cut from a height of 90 up, so 89
    // is ignored, while another process's window cuts at a height of 40. The window at 950 misses
    // the hole, which ends at 900.
    const Case cases[] = {
        {"another app's small window", {8, 80, "Chat", toWindowServer(Rect{150, 150, 50, 40}, H), 0}, true},
        {"same app, 89 pt high", {9, 70, "Player", toWindowServer(Rect{150, 150, 300, 89}, H), 0}, false},
        {"same app, 90 pt high", {10, 70, "Player", toWindowServer(Rect{150, 150, 300, 90}, H), 0}, true},
        {"another app off the hole", {11, 80, "Chat", toWindowServer(Rect{950, 150, 50, 40}, H), 0}, false},
        // It cuts with the edge it draws around itself as well.
        {"another app drawing its own edge",
         {12, 80, "Browser", toWindowServer(Rect{150, 150, 300, 200}, H), 0, toWindowServer(Rect{140, 140, 320, 220}, H)},
         true},
    };
    for (const Case& c : cases) {
        // The list runs front to back, so what stands before window lies in front of it.
        const CutMap cuts = frontCuts({lit}, {c.front, window}, H);
        EXPECT_EQ(cuts.count(7) == 1, c.cuts) << c.name;
        if (c.cuts) {
            // coverRect() takes in the edge a window draws around itself, so the Browser row
            // expects 320 x 220 in place of 300 x 200. The key 7 is the number of the lit window,
            // not of the one that cuts.
            EXPECT_EQ(cuts.at(7), std::vector<Rect>{toScreen(c.front.coverRect(), H)}) << c.name;
        }
    }
    EXPECT_TRUE(frontCuts({lit}, {window, {8, 80, "Chat", toWindowServer(Rect{150, 150, 50, 40}, H), 0}}, H).empty())
        << "windows behind never cut";
}

TEST(SplitLitTest, CoversWholeScreenAllowsTwoPoints) {
    const std::vector<Rect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 800}};
    // Being 1 pt short on each side still covers. The second rectangle, 1920 to 3320 across,
    // covers the second screen alone, which is enough. Starting 3 pt in is too far, and without
    // screens the answer is false.
    EXPECT_TRUE(coversWholeScreen({1, 1, 1918, 1078}, screens));
    EXPECT_TRUE(coversWholeScreen({1920, -10, 1400, 900}, screens));
    EXPECT_FALSE(coversWholeScreen({3, 0, 1917, 1080}, screens));
    EXPECT_FALSE(coversWholeScreen({0, 0, 1920, 1080}, {}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
