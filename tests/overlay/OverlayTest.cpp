/*
 * Drives the overlay through show, update and hide on the simulated desktop and checks the result
 * in pixels, panel state and handler calls. Time passes only when a test advances the run loop, so
 * a fade can be stopped halfway and a second call made against it. The tests also read the
 * overlay's own records, such as its bands, backings and input windows, to tell a reused panel
 * from a new one.
 */
#include "OverlayFixture.h"

#include <algorithm>

namespace nokto {
namespace {
namespace overlay_test {

using OverlayTest = OverlayFixture;

TEST_F(OverlayTest, InstantShowCutsRoundedHoleAndBacksTheWindow) {
    const auto w = addWindow({100, 100, 400, 300});
    // The hole spans 100 to 500 across and 100 to 400 up, with a corner radius of 20.
    overlay.show(screens(), {litWindow(w, 20)}, WakeEffect::instant, 0, 1.0);

    EXPECT_TRUE(overlay.isShown);
    EXPECT_TRUE(overlay.screenBlackSettled);
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
    EXPECT_TRUE(desk.isBlackAt({900, 700}));
    EXPECT_TRUE(shows({300, 250}, blue));
    // Rounded corners: the very corner of the hole is black, a point inside the arc shows the window.
    EXPECT_TRUE(desk.isBlackAt({100.5, 100.5}));
    EXPECT_TRUE(desk.isBlackAt({499.5, 399.5}));
    // The arc's centre is (120, 120), so (106, 106) lies about 19.8 from it, just within the
    // radius of 20, while (100.5, 100.5) lies about 27.6 away.
    EXPECT_TRUE(shows({106, 106}, blue));
    // Past x = 120 the bottom edge runs straight, so even half a point above it the window shows.
    EXPECT_TRUE(shows({120.5, 100.5}, blue));

    ASSERT_EQ(overlay.backings.size(), 1u);
    // The backing has to sit directly behind its window; anywhere else in the order it could cover
    // another window or leave one between them.
    EXPECT_EQ(behind(w), desk.panels().windowNumber(overlay.backings.front()));

    overlay.hide(WakeEffect::instant, nullptr, 0);
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    EXPECT_FALSE(desk.isBlackAt({50, 50}));
}

TEST_F(OverlayTest, UnchangedUpdateMakesNoPanelCalls) {
    const auto a = addWindow({100, 100, 300, 200});
    const auto b = addWindow({500, 300, 300, 200}, red);
    const std::vector<Lit> lit{litWindow(a, 10), litWindow(b, 0)};
    overlay.show(screens(), lit, WakeEffect::instant, 0, 1.0);
    // show gets no stack snapshot, so one update with it runs before the counters are cleared, and
    // only the repeated update is measured.
    overlay.update(screens(), lit, stack());
    desk.panels().resetPanelCallCounts();
    const int skipped = overlay.backingOrderStats.skipped;
    overlay.update(screens(), lit, stack());
    EXPECT_EQ(desk.panels().panelCallCount(), 0u);
    // Both lit windows are backed, so each adds one skipped reordering.
    EXPECT_EQ(overlay.backingOrderStats.skipped, skipped + 2);
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace overlay_test {

using OverlayShowTest = OverlayFixture;

TEST_F(OverlayShowTest, LoweredDisplayKeepsItsMenuStripAtTheBlacksLevel) {
    const auto w = addWindow({300, 300, 200, 200});
    const Lit edge{{0, 790, 200, 10}, {}, false, 0, std::nullopt};
    // This hole runs from y = 700 to the top of the screen, so it crosses the lower edge of the
    // menu strip and tests both bands at once.
    const Lit suppressed{{900, 700, 100, 100}, {}, false, 0, std::nullopt};
    // The pair is the level of the black and the height of the strip: 25 on an 800 high screen
    // puts the strip at y = 775 and up.
    overlay.loweredLevels[display] = {20, 25};
    // Suppressed holes are matched by their rectangle, so the entry is the very hole handed to
    // show below.
    overlay.suppressedEdgeHoles[display] = {suppressed.hole};
    overlay.show(screens(), {litWindow(w), edge, suppressed}, WakeEffect::instant, 0, 1.0);

    // This is a copy, so list[1] still names the strip's panel after later updates have dropped it
    // from the overlay's list.
    const auto list = overlay.bands[display];
    ASSERT_EQ(list.size(), 2u);
    // The first band is the lowered black, the second the strip that stays at the higher level.
    EXPECT_EQ(desk.panels().level(list[0]), 20);
    EXPECT_EQ(desk.panels().level(list[1]), 100);
    EXPECT_TRUE(desk.panels().isVisible(list[1]));
    EXPECT_TRUE(shows({400, 400}, blue));
    EXPECT_TRUE(desk.isBlackAt({950, 720}));  // suppressed hole stays black below the strip
    EXPECT_FALSE(desk.isBlackAt({950, 790})); // but is cut out of the strip
    EXPECT_FALSE(desk.isBlackAt({100, 795})); // an edge hole in the strip is cut

    // Without a strip height, or with one of the whole screen, one band at the lowered level.
    for (double menu : {0.0, 800.0}) {
        overlay.loweredLevels[display] = {20, menu};
        overlay.update(screens(), {litWindow(w)}, std::nullopt);
        EXPECT_EQ(overlay.bands[display].size(), 1u) << menu;
        EXPECT_EQ(desk.panels().level(overlay.bands[display][0]), 20) << menu;
        EXPECT_FALSE(desk.panels().isVisible(list[1])) << menu;
    }
}

TEST_F(OverlayShowTest, NewestShowOrHideWins) {
    const auto w = addWindow({300, 300, 200, 200});
    int hidden = 0;

    // A hide during a fade-in: the old fade's completion finds another token and does nothing.
    overlay.show(screens(), {litWindow(w)}, WakeEffect::fade, 0.4, 1.0);
    desk.runLoop().advanceBy(0.2);
    overlay.hide(WakeEffect::instant, [&] { ++hidden; }, 0);
    // By now 1.2 s have passed since the show, well beyond its 0.4 s fade, so a stale completion
    // would have run and marked the black as settled.
    desk.runLoop().advanceBy(1.0);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(overlay.screenBlackSettled);
    EXPECT_TRUE(desk.panels().visiblePanels().empty());

    // A fading hide while a plain fade-in still runs: the black goes at once.
    overlay.show(screens(), {litWindow(w)}, WakeEffect::fade, 0.4, 1.0);
    desk.runLoop().advanceBy(0.2);
    overlay.hide(WakeEffect::fade, [&] { ++hidden; }, 0.4);
    // The run loop has not moved since the hide, so the completion ran inside the call itself.
    EXPECT_EQ(hidden, 2);
    EXPECT_FALSE(overlay.hidingFX);
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    // Sets the count back, so that a final 1 proves the next hide's completion never ran.
    hidden = 1;

    // A show during a fade-out: the hide's completion never runs and the black stays.
    overlay.show(screens(), {litWindow(w)}, WakeEffect::instant, 0, 1.0);
    overlay.hide(WakeEffect::fade, [&] { ++hidden; }, 0.4);
    EXPECT_TRUE(overlay.hidingFX);
    desk.runLoop().advanceBy(0.2);
    overlay.show(screens(), {litWindow(w)}, WakeEffect::instant, 0, 1.0);
    // Runs past the 0.4 s the abandoned fade-out would have needed, to catch a late completion
    // that would take the new black down.
    desk.runLoop().advanceBy(1.0);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(overlay.hidingFX);
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
    EXPECT_TRUE(shows({400, 400}, blue));
}

TEST_F(OverlayShowTest, FadeInBringsBandsAndBackingsUpTogether) {
    const auto w = addWindow({300, 300, 200, 200});
    overlay.show(screens(), {litWindow(w)}, WakeEffect::fade, 0.4, 0.75);
    ASSERT_FALSE(overlay.screenInput->windows.empty()); // clicks keep working while it fades
    desk.runLoop().advanceBy(0.2);
    // Half of the 0.4 s fade has passed, so the alpha is half of the target: 0.75 * 0.5 = 0.375.
    // The backing must match the band, or the area behind the window would stand out during the
    // fade.
    EXPECT_NEAR(desk.panels().alpha(overlay.bands[display][0]), 0.375, 0.01);
    EXPECT_NEAR(desk.panels().alpha(overlay.backings[0]), 0.375, 0.01);
    desk.runLoop().advanceBy(0.3);
    // At 0.5 s the fade is over and the alpha is exactly the target, with no rounding left from
    // the steps.
    EXPECT_EQ(desk.panels().alpha(overlay.bands[display][0]), 0.75);
    EXPECT_TRUE(overlay.screenBlackSettled);
    desk.runLoop().runUntilIdle();
    // The input windows only serve the fade; once the loop has drained, the bands take the clicks
    // themselves.
    EXPECT_TRUE(overlay.screenInput->windows.empty());
}

// Collects what the click handlers receive. The handlers hold a reference to one instance, so a
// case resets it by assignment rather than by making a new one.
struct Clicks {
    std::vector<Point> single;
    int doubles = 0;
    int triples = 0;
};

TEST_F(OverlayShowTest, ClicksOnEveryBlackPanelReachTheHandlers) {
    Clicks clicks;
    overlay.onClickAt = [&](Point p) { clicks.single.push_back(p); };
    overlay.onDoubleClick = [&] { ++clicks.doubles; };
    overlay.onTripleClick = [&] { ++clicks.triples; };

    struct Case {
        const char* name;
        WakeEffect effect;
    };
    for (const Case& c : {Case{"bands", WakeEffect::instant}, Case{"input windows while fading", WakeEffect::fade}}) {
        clicks = {};
        overlay.show(screens(), {}, c.effect, 0.4, 1.0);
        // The three calls imitate one triple click arriving with rising counts. Each count reaches
        // its own handler once: the second and third clicks add no further single click, and the
        // third adds no second double.
        desk.click({100, 100}, 1);
        desk.click({100, 100}, 2);
        desk.click({100, 100}, 3);
        EXPECT_EQ(clicks.single, (std::vector<Point>{{100, 100}})) << c.name;
        EXPECT_EQ(clicks.doubles, 1) << c.name;
        EXPECT_EQ(clicks.triples, 1) << c.name;
        overlay.hide(WakeEffect::instant, nullptr, 0);
        // Lets leftovers of the cut-off fade run out before the next case.
        desk.runLoop().advanceBy(1);
    }

    // Deferred single clicks arrive at the release; a click where clicks do not count is swallowed.
    overlay.deferClickUntilMouseUp = [] { return true; };
    // Only the left half accepts clicks, so the click at x = 700 below must reach no handler.
    overlay.canClickAt = [](Point p) { return p.x < 500; };
    overlay.show(screens(), {}, WakeEffect::instant, 0, 1.0);
    clicks = {};
    desk.mouseDown({100, 100});
    EXPECT_TRUE(clicks.single.empty());
    // The release is 20 points away from the press, yet the handler gets the position of the
    // press.
    desk.mouseUp({120, 120});
    desk.click({700, 100});
    EXPECT_EQ(clicks.single, (std::vector<Point>{{100, 100}}));
}

TEST_F(OverlayShowTest, BlackUnderAPressedClickStaysUntilTheRelease) {
    std::vector<Point> clicked;
    overlay.onClickAt = [&](Point p) { clicked.push_back(p); };
    overlay.deferClickUntilMouseUp = [] { return true; };
    const auto w = addWindow({200, 200, 300, 300});
    overlay.show(screens(), {}, WakeEffect::instant, 0, 1.0);

    // The press lands inside the hole that the update is about to ask for, 200 to 500 in both
    // directions.
    desk.mouseDown({300, 300});
    overlay.update(screens(), {litWindow(w)}, std::nullopt);
    EXPECT_TRUE(desk.isBlackAt({300, 300}));   // the black under the press stays
    EXPECT_TRUE(desk.isBlackAt({450, 450}));   // so does the rest of its rectangle
    desk.mouseUp({300, 300});
    EXPECT_EQ(clicked, (std::vector<Point>{{300, 300}}));
    EXPECT_TRUE(shows({300, 300}, blue));      // committed after the click
    // The press record must go with the release, or the held black would outlast the click.
    EXPECT_TRUE(overlay.maskPresses.empty());
}

TEST_F(OverlayShowTest, InputWindowUnderAPressWaitsForItsRelease) {
    std::vector<Point> clicked;
    overlay.onClickAt = [&](Point p) { clicked.push_back(p); };
    overlay.deferClickUntilMouseUp = [] { return true; };
    const auto w = addWindow({0, 0, 1000, 400});
    overlay.show(screens(), {}, WakeEffect::fade, 0.4, 1.0);
    // With nothing lit, one input window covers the whole black screen.
    ASSERT_EQ(overlay.screenInput->windows.size(), 1u);
    const PanelId pressed = overlay.screenInput->windows.front();

    desk.mouseDown({100, 100});
    overlay.update(screens(), {litWindow(w)}, std::nullopt); // the black now lies above y = 400
    // A mouse release goes to the panel that took the press, so hiding or shrinking that panel now
    // would lose the click.
    EXPECT_TRUE(desk.panels().isVisible(pressed));
    EXPECT_EQ(desk.panels().frame(pressed), (Rect{0, 0, 1000, 800}));
    // The held window is still counted beside the new one for the upper half; the release brings
    // the count back to 1.
    EXPECT_EQ(overlay.screenInput->windows.size(), 2u);

    desk.mouseUp({100, 100});
    EXPECT_EQ(clicked, (std::vector<Point>{{100, 100}}));
    EXPECT_FALSE(desk.panels().isVisible(pressed));
    EXPECT_EQ(overlay.screenInput->windows.size(), 1u);
}

TEST_F(OverlayShowTest, PointerIsHiddenOnceOverTheBlackAndShownOnHide) {
    desk.movePointer({500, 400});
    overlay.show(screens(), {}, WakeEffect::instant, 0, 1.0);
    overlay.updateCursor();
    // Repeating the call must not hide the pointer again: hides are counted, and a second one
    // would need a second show to undo it.
    overlay.updateCursor();
    EXPECT_EQ(desk.input().cursorHideBalance(), 1);
    // x = 5000 lies beyond the 1000 wide screen, so the pointer is no longer over black.
    desk.movePointer({5000, 400});
    overlay.updateCursor();
    EXPECT_EQ(desk.input().cursorHideBalance(), 0);
    desk.movePointer({500, 400});
    overlay.updateCursor();
    overlay.hide(WakeEffect::instant, nullptr, 0);
    // The pointer was hidden again just before, so hide itself has to give back that one count.
    EXPECT_EQ(desk.input().cursorHideBalance(), 0);
    EXPECT_FALSE(overlay.cursorHidden);
}

TEST_F(OverlayShowTest, ScreensWithoutNumbersKeepBandsOfTheirOwn) {
    // Neither screen is given a number, so a key made from the number alone would put both in one
    // entry; they differ in frame and uuid.
    ScreenInfo left;
    left.frame = {0, 0, 1000, 800};
    left.uuid = "A";
    ScreenInfo right;
    right.frame = {1000, 0, 1000, 800};
    right.uuid = "B";
    desk.setScreens({left, right});
    overlay.show({left, right}, {}, WakeEffect::instant, 0, 1.0);
    EXPECT_EQ(overlay.bands.size(), 2u);
    EXPECT_TRUE(desk.isBlackAt({500, 400}));
    EXPECT_TRUE(desk.isBlackAt({1500, 400}));
}

TEST_F(OverlayShowTest, AScreenLeavingTheCoveredSetKeepsItsBandsForItsReturn) {
    const auto second = desk.addScreen({1000, 0, 1000, 800}, "Side");
    overlay.show(screens(), {}, WakeEffect::instant, 0, 1.0);
    const PanelId sideBand = overlay.bands[second][0];
    // Leaves the second screen out of the covered set while the desktop still has it.
    overlay.update({screens()[0]}, {}, std::nullopt);
    EXPECT_FALSE(desk.panels().isVisible(sideBand));
    // The record of what the band covers is dropped, while the panel stays in bands, hidden.
    EXPECT_FALSE(overlay.bandRects.count(second));
    overlay.update(screens(), {}, std::nullopt);
    // The same panel id shows that the band was reused and not built again.
    EXPECT_EQ(overlay.bands[second][0], sideBand);
    EXPECT_TRUE(desk.isBlackAt({1500, 400}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
