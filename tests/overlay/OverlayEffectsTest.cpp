/*
 * Runs the overlay's going-dark, waking and single-window effects with fake views, so that each
 * case decides when, or whether, an effect ends. show and hide start effects for whole screens,
 * runWindowTransition starts one for a window or a set of pieces, and update changes the layout
 * while they run. The cases then compare bands, effect panels, settled flags and callbacks. Time
 * moves just when the run loop is advanced, which makes it possible to tell immediate results from
 * those left for a later turn.
 */
#include "FakeEffectView.h"
#include "OverlayFixture.h"

namespace nokto {
namespace {
namespace overlay_effects_test {

class OverlayEffectsTest : public OverlayFixture {
protected:
    FakeEffects effects;
    // Both hooks are set before any show. The renderer has to count as available for effects to be
    // drawn through the fake views instead of fading the black's own panels.
    void SetUp() override {
        overlay.makeEffectView = effects.factory();
        overlay.gpuRendererAvailable = [] { return true; };
    }
};

TEST_F(OverlayEffectsTest, BandsGetTheirBlackOnlyWhenTheLastScreenHasGoneDark) {
    const auto second = desk.addScreen({1000, 0, 1000, 800}, "Side");
    int settled = 0;
    overlay.onDarkEffectSettled = [&] { ++settled; };
    // Lowers the second screen's level in advance, so the 100 checked below shows that a running
    // effect holds the bands up.
    overlay.loweredLevels[second] = {20, 0};
    desk.movePointer({100, 700});
    overlay.show(screens(), {}, WakeEffect::dissolve, 0.4, 1.0);

    ASSERT_EQ(effects.views.size(), 2u);
    EXPECT_TRUE(effects.views[0]->started && effects.views[1]->started);
    EXPECT_EQ(effects.views[0]->request.phase, EffectPhase::dark);
    // Wake points are local to their screen with y from the top: 800 - 700 = 100 for the pointer.
    // The second screen, 1000 by 800, uses its own centre and not its position on the desk.
    EXPECT_EQ(effects.views[0]->request.wakePoint, (Point{100, 100}));
    EXPECT_EQ(effects.views[1]->request.wakePoint, (Point{500, 400})); // pointer elsewhere: the centre
    EXPECT_FALSE(effects.views[0]->request.keepRects);                 // nothing lit: the whole screen
    // While the effect runs a new layout ignores the lowered level.
    overlay.update(screens(), {}, std::nullopt);
    EXPECT_EQ(desk.panels().level(overlay.bands[second][0]), 100);

    // One finished screen is not enough: its band stays transparent until the other view ends too,
    // and then both the black and the settled callback come at once.
    effects.views[0]->finish();
    EXPECT_EQ(desk.panels().alpha(overlay.bands[display][0]), 0);
    EXPECT_FALSE(overlay.screenBlackSettled);
    effects.views[1]->finish();
    EXPECT_EQ(desk.panels().alpha(overlay.bands[display][0]), 1);
    EXPECT_TRUE(overlay.screenBlackSettled);
    EXPECT_EQ(settled, 1);
    // The effect panels leave a moment after the bands turn opaque, so there is black on the
    // screen throughout.
    desk.runLoop().advanceBy(0.05);
    EXPECT_TRUE(overlay.fx.empty());
    EXPECT_TRUE(desk.isBlackAt({500, 400}));
}

TEST_F(OverlayEffectsTest, TheGoingDarkEffectGetsNewKeepRectanglesOnlyWhenTheBlackChanged) {
    const auto w = addWindow({200, 200, 300, 200});
    overlay.show(screens(), {}, WakeEffect::eclipse, 0.4, 1.0);
    auto view = effects.views.at(0);
    overlay.update(screens(), {}, std::nullopt);
    // Counted after a first update, since that one may send rectangles itself; the checks below
    // compare against this number.
    const int first = view->keepUpdates;
    overlay.update(screens(), {}, std::nullopt);
    EXPECT_EQ(view->keepUpdates, first);
    overlay.update(screens(), {litWindow(w, 8)}, std::nullopt);
    EXPECT_EQ(view->keepUpdates, first + 1);
    EXPECT_EQ(view->keepRects.size(), 4u); // the black around the new hole, in panel coordinates
    for (PanelId band : allBands())
        EXPECT_EQ(desk.panels().alpha(band), 0); // the effect panel draws the black meanwhile
}

TEST_F(OverlayEffectsTest, WatchdogEndsAnEffectThatNeverReportsItsEnd) {
    overlay.show(screens(), {}, WakeEffect::melt, 0.4, 1.0);
    ASSERT_EQ(effects.views.size(), 1u);
    // For an effect of 0.4 seconds the watchdog must still be silent at 1.39 seconds and have
    // acted by 1.41.
    desk.runLoop().advanceBy(1.39);
    EXPECT_FALSE(overlay.screenBlackSettled);
    desk.runLoop().advanceBy(0.02);
    EXPECT_TRUE(effects.views[0]->stopped);
    EXPECT_TRUE(overlay.screenBlackSettled);
    EXPECT_TRUE(overlay.fx.empty());
    EXPECT_EQ(desk.panels().alpha(overlay.bands[display][0]), 1);
}

TEST_F(OverlayEffectsTest, ClearedEffectsNeverComplete) {
    overlay.show(screens(), {}, WakeEffect::tv, 0.4, 1.0);
    const int token = overlay.effectToken;
    // Clearing also has to disarm the watchdog, or the two seconds below would settle the black.
    // The token in darkFX stays as it was.
    overlay.clearFX(false);
    EXPECT_TRUE(effects.views[0]->stopped);
    desk.runLoop().advanceBy(2);
    EXPECT_FALSE(overlay.screenBlackSettled); // no completion ran, the watchdog stayed silent
    EXPECT_EQ(overlay.darkFX, token);
}

TEST_F(OverlayEffectsTest, ShowingWithNoCoveredScreenSettlesAtOnce) {
    // With no screens there is no view whose end could settle the black, so show must do it itself
    // and leave no token waiting.
    overlay.show({}, {}, WakeEffect::dissolve, 0.4, 1.0);
    EXPECT_TRUE(effects.views.empty());
    EXPECT_TRUE(overlay.screenBlackSettled);
    EXPECT_FALSE(overlay.darkFX);
    EXPECT_FALSE(overlay.screenInputToken);
}

TEST_F(OverlayEffectsTest, WakeEffectTakesTheBlackDownAndCompletesOnce) {
    const auto w = addWindow({300, 300, 200, 200});
    overlay.show(screens(), {litWindow(w, 10)}, WakeEffect::instant, 0, 1.0);
    int hidden = 0;
    overlay.hide(WakeEffect::ink, [&] { ++hidden; }, 0.4);
    ASSERT_EQ(effects.views.size(), 1u);
    // The reference stays valid when the list of views grows, because each view lives in its own
    // shared allocation.
    const auto& request = effects.views[0]->request;
    EXPECT_EQ(request.phase, EffectPhase::light);
    ASSERT_TRUE(request.keepRects);
    EXPECT_EQ(request.spandrels.size(), 4u);
    // The hole lies in the middle of the 800 point height, so y is 300 from either edge: 800 - 300
    // - 200 = 300.
    EXPECT_EQ(request.gpuKeepRect, (Rect{300, 300, 200, 200}));
    EXPECT_TRUE(overlay.hidingFX);
    // The bands are already gone while the effect runs; from here on the effect panel alone draws
    // the black.
    for (PanelId band : allBands())
        EXPECT_FALSE(desk.panels().isVisible(band));
    effects.views[0]->finish();
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(overlay.hidingFX);
    EXPECT_TRUE(overlay.fx.empty());

    // A show while a wake plays: the old hide never completes.
    overlay.show(screens(), {}, WakeEffect::instant, 0, 1.0);
    overlay.hide(WakeEffect::ink, [&] { ++hidden; }, 0.4);
    // Showing again stops the wake and drops its callback, so hidden keeps the 1 from the first
    // hide even after two seconds.
    overlay.show(screens(), {}, WakeEffect::instant, 0, 1.0);
    EXPECT_TRUE(effects.views.back()->stopped);
    desk.runLoop().advanceBy(2);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
}

TEST_F(OverlayEffectsTest, TheRestingBlackKeepsItsWakePanelReadyForAWakeDrawnOnEffectPanels) {
    const auto w = addWindow({300, 300, 200, 200});
    auto showBlack = [&] { overlay.show(screens(), {litWindow(w)}, WakeEffect::instant, 0, 1.0); };
    // The first point lies inside the window, which spans 300 to 500 on both axes, and the second
    // in the black outside it. A prepared panel that drew anything would fail one of them.
    auto stillShowsThroughTheHole = [&] { return !desk.isBlackAt({400, 400}) && desk.isBlackAt({50, 50}); };

    // Made and placed while the black rests, it shows nothing and takes no clicks.
    showBlack();
    ASSERT_EQ(overlay.preparedWakePanels.size(), 1u);
    // The id is copied because the entry leaves the map when the wake takes the panel.
    const PanelId prepared = overlay.preparedWakePanels.at(display);
    EXPECT_TRUE(desk.panels().isVisible(prepared));
    EXPECT_EQ(desk.panels().level(prepared), 100);
    EXPECT_TRUE(stillShowsThroughTheHole());
    // A new layout of the same screens keeps it.
    overlay.update(screens(), {litWindow(w)}, std::nullopt);
    EXPECT_EQ(overlay.preparedWakePanels.at(display), prepared);

    // The wake's effect is drawn on it; none is left prepared behind.
    overlay.hide(WakeEffect::fade, [] {}, 0.4);
    ASSERT_EQ(effects.views.size(), 1u);
    EXPECT_EQ(effects.views[0]->request.panel, prepared);
    EXPECT_TRUE(overlay.preparedWakePanels.empty());
    effects.views[0]->finish();
    desk.runLoop().advanceBy(0.1);
    EXPECT_FALSE(desk.panels().isVisible(prepared));

    // An instant wake lets the prepared panel go with the black.
    showBlack();
    ASSERT_EQ(overlay.preparedWakePanels.size(), 1u);
    const PanelId unused = overlay.preparedWakePanels.at(display);
    overlay.hide(WakeEffect::instant, [] {}, 0.4);
    desk.runLoop().advanceBy(0.1);
    EXPECT_TRUE(overlay.preparedWakePanels.empty());
    EXPECT_FALSE(overlay.owns(unused));

    // Without a renderer that shows frames a wake fades the black's own panels: nothing is prepared.
    overlay.gpuRendererAvailable = [] { return false; };
    showBlack();
    EXPECT_TRUE(overlay.preparedWakePanels.empty());
}

// Starts each case with one lit window in settled black. The instant show makes no effect view, so
// the first view in the list belongs to the case's first transition.
class OverlayTransitionTest : public OverlayEffectsTest {
protected:
    std::uint32_t w = 0;
    void SetUp() override {
        // The base goes first so that the factory and the renderer hook are in place before the
        // show.
        OverlayEffectsTest::SetUp();
        w = addWindow({200, 200, 400, 300});
        overlay.show(screens(), {litWindow(w)}, WakeEffect::instant, 0, 1.0);
    }
    Rect frame() { return {200, 200, 400, 300}; }
};

TEST_F(OverlayTransitionTest, InstantOrEmptyTransitionsCompleteOnTheNextTurn) {
    int done = 0;
    overlay.runWindowTransition(WakeEffect::instant, std::nullopt, info(w), true, [&] { ++done; }, frame(), 0.4);
    // The one piece lies outside the screen, so there is nothing to draw and no view whose end
    // could complete it.
    overlay.runWindowTransition(WakeEffect::dissolve, std::vector<Rect>{{5000, 5000, 10, 10}}, std::nullopt, true,
                                [&] { ++done; }, frame(), 0.4);
    // Completion waits for the next turn, so a caller has its cancel function in hand before the
    // callback can run.
    EXPECT_EQ(done, 0);
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(overlay.transitions.empty());
}

TEST_F(OverlayTransitionTest, CancelledTransitionsNeverComplete) {
    int first = 0, second = 0;
    auto cancel = overlay.runWindowTransition(WakeEffect::dissolve, std::nullopt, info(w), true, [&] { ++first; }, frame(), 0.4);
    ASSERT_EQ(effects.views.size(), 1u);
    EXPECT_EQ(effects.views[0]->request.area, EffectArea::windowTransition);
    EXPECT_EQ(effects.views[0]->request.cornerRadius, 12);
    // A newer transition of the same window cancels the running one.
    overlay.runWindowTransition(WakeEffect::dissolve, std::nullopt, info(w), false, [&] { ++second; }, frame(), 0.4);
    EXPECT_TRUE(effects.views[0]->stopped);
    EXPECT_EQ(overlay.transitions.size(), 1u);
    effects.views[1]->finish();
    // This handle belongs to the transition that was replaced. Using it late must not touch the
    // second one, whose callback has already run once.
    cancel(); // after the end: changes nothing
    desk.runLoop().advanceBy(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(overlay.covers.empty());
}

TEST_F(OverlayTransitionTest, PlainFadeFinishesOnceAfterItsLastPiece) {
    overlay.gpuRendererAvailable = [] { return false; };
    int done = 0;
    // Each piece gets a cover of its own, yet the three fades share one completion.
    const std::vector<Rect> pieces{{200, 200, 100, 100}, {350, 200, 100, 100}, {500, 200, 100, 100}};
    overlay.runWindowTransition(WakeEffect::fade, pieces, std::nullopt, true, [&] { ++done; }, frame(), 0.4);
    EXPECT_EQ(overlay.covers.size(), 3u);
    desk.runLoop().advanceBy(0.5);
    EXPECT_EQ(done, 1);
    desk.runLoop().advanceBy(0.1);
    EXPECT_TRUE(overlay.covers.empty());
}

TEST_F(OverlayTransitionTest, ATransitionFollowsSmallMovesOfItsWindowAndEndsOnLargeOnes) {
    struct Case {
        const char* name;
        Rect screenRect; // the window's new frame
        bool continues;
    };
    // Shrinking in place keeps the left and top edges: 320 + 180 and 380 + 120 both give the old
    // top edge, 500. The sizes are 60 % and 40 % of 400 by 300, one on each side of what a
    // transition tolerates.
    const std::vector<Case> cases{
        {"nudged by one point", {201, 199, 400, 300}, true},
        {"nudged by three points", {203, 200, 400, 300}, false},
        {"shrunk in place to 60 %", {200, 320, 240, 180}, true},
        {"shrunk in place to 40 %", {200, 380, 160, 120}, false},
    };
    for (const Case& c : cases) {
        int done = 0;
        overlay.runWindowTransition(WakeEffect::dissolve, std::nullopt, info(w), false, [&] { ++done; }, frame(), 0.4);
        auto view = effects.views.back();
        Lit moved = litWindow(w);
        // Both frames have to move together: the bounds are in window server coordinates and the
        // hole in screen coordinates.
        moved.window.bounds = toWindowServer(c.screenRect, 800);
        moved.hole = c.screenRect;
        overlay.update(screens(), {moved}, std::nullopt);
        // A transition ended by the move completes on the next turn, so the loop must run before
        // done is read.
        desk.runLoop().runUntilIdle();
        EXPECT_EQ(done, c.continues ? 0 : 1) << c.name;
        EXPECT_EQ(overlay.transitions.size(), c.continues ? 1u : 0u) << c.name;
        if (c.continues) {
            // A continuing transition passes the new shape to its running view once instead of
            // starting a new one.
            EXPECT_EQ(view->keepUpdates, 1) << c.name;
            view->finish();
            EXPECT_EQ(done, 1) << c.name;
        }
        // Puts the window back at its starting frame, so the next case is measured from there and
        // not from this one's move.
        overlay.update(screens(), {litWindow(w)}, std::nullopt);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace overlay_effects_test {

using OverlayEndingsTest = OverlayFixture;

// Ending all transitions empties the lists at once but leaves their callbacks queued. A cancel in
// between must still hold back its own callback, while the other one runs.
TEST_F(OverlayEndingsTest, FinishedTransitionsCompleteOnTheNextTurnUnlessCancelledMeanwhile) {
    const auto w = addWindow({200, 200, 400, 300});
    overlay.show(screens(), {litWindow(w)}, WakeEffect::instant, 0, 1.0);
    overlay.gpuRendererAvailable = [] { return false; };
    int first = 0, second = 0;
    // Neither transition names a window, so the second does not replace the first and both are
    // running when they are finished.
    overlay.runWindowTransition(WakeEffect::fade, std::nullopt, std::nullopt, true, [&] { ++first; }, {200, 200, 400, 300}, 0.4);
    auto cancelSecond =
        overlay.runWindowTransition(WakeEffect::fade, std::nullopt, std::nullopt, false, [&] { ++second; }, {0, 0, 100, 100}, 0.4);
    overlay.finishTransitions();
    EXPECT_TRUE(overlay.transitions.empty());
    EXPECT_TRUE(overlay.covers.empty());
    cancelSecond();
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(OverlayEndingsTest, RestoredPanelsKeepTheirOwnMouseHandling) {
    const auto w = addWindow({200, 200, 400, 300});
    overlay.show(screens(), {litWindow(w)}, WakeEffect::instant, 0, 1.0);
    const PanelId backing = overlay.backings.front();
    const PanelId band = overlay.bands[display].front();
    // Puts the backing in the wrong state on purpose, so the check can tell that restoring it sets
    // the value again. Backings let the mouse through, while bands take it.
    desk.panels().setIgnoresMouse(backing, false);
    overlay.applyDissolve(backing);
    EXPECT_TRUE(desk.panels().panel(backing)->config.ignoresMouse);
    overlay.applyDissolve(band);
    EXPECT_FALSE(desk.panels().panel(band)->config.ignoresMouse);

    // A band used up by a fade-out while the black is hidden: its display's list empties, no new band.
    overlay.hide(WakeEffect::fade, nullptr, 0.4);
    // The fade has used up the band, so restoring it must not bring it back while the black is
    // hidden.
    EXPECT_TRUE(overlay.spentCanvases.count(band));
    overlay.applyDissolve(band);
    EXPECT_TRUE(overlay.bands[display].empty());
    EXPECT_FALSE(desk.panels().isVisible(band));
}

// The second show takes a new token, which makes the first one stale. Without the comparison, a
// late ending of the first effect would settle the input while the second is still running.
TEST_F(OverlayEndingsTest, SettlingWithAnOlderTokenChangesNothing) {
    overlay.show(screens(), {}, WakeEffect::fade, 0.4, 1.0);
    const int old = overlay.effectToken;
    overlay.show(screens(), {}, WakeEffect::fade, 0.4, 1.0);
    overlay.settleScreenInput(old);
    EXPECT_FALSE(overlay.screenBlackSettled);
    EXPECT_FALSE(overlay.screenInput->windows.empty());
    overlay.settleScreenInput(overlay.effectToken);
    EXPECT_TRUE(overlay.screenBlackSettled);
}

} // namespace
} // anonymous namespace
} // namespace nokto
