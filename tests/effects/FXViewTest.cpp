/*
 * Plays single effect views, and later a whole overlay, on a simulated desktop and checks the
 * pictures, masks and completions that come out. Time is simulated: the tests move it with
 * advanceBy, so frame counts and end times can be stated exactly. A view is built from a request,
 * given its outputs, then run, which draws the first frame, and linked to the display, whose
 * refreshes draw the later ones. The fixture records what the outputs receive, and the tests
 * compare that record with the view's own state. The overlay test at the end puts the same views
 * behind the overlay's show and hide.
 */
#include "effects/FXView.h"

#include "backends/sim/SimDesktop.h"
#include "overlay/OverlayFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace fx_view_test {

using Phase = EffectPhase;

// Alpha sits in the top byte, so this is full coverage with zero colour, while a pixel of 0 is
// fully clear and lets the desktop show through.
constexpr std::uint32_t opaqueBlack = 0xFF000000u;

bool allPixels(const Image& image, std::uint32_t value) {
    // An image without pixels fails, or a view that has drawn nothing would pass as entirely clear
    // or entirely black.
    if (image.pixels.empty())
        return false;
    for (std::uint32_t p : image.pixels)
        if (p != value)
            return false;
    return true;
}

class FXViewTest : public ::testing::Test {
protected:
    // Declared first because the two references below point into it and members are initialised in
    // order of declaration.
    SimDesktop desktop;
    SimRunLoop& loop = desktop.runLoop();
    SimDefaults& defaults = desktop.defaults();
    ScreenInfo screen{.displayNumber = 7, .frame = {0, 0, 1920, 1080}, .scale = 2, .refreshRate = 60};
    // Every picture the view puts out, in order, including the resting one that stop shows.
    std::vector<Image> shown;
    std::vector<std::optional<PanelShape>> masks;
    int completions = 0;

    FXViewTest() { desktop.setScreens({screen}); }

    // Call this before request(), which copies the screen into the request; a request made earlier
    // keeps the old rate.
    void setRefreshRate(double hz) {
        screen.refreshRate = hz;
        desktop.setScreens({screen});
    }

    // One simulated loop fills both loop places, so a single advanceBy moves everything the view
    // has scheduled.
    FXView::Services services() { return {loop, loop, desktop.screens(), defaults}; }

    OverlayEffectRequest request(WakeEffect effect, Phase phase, Seconds duration) {
        OverlayEffectRequest r;
        r.bounds = {0, 0, 400, 300};
        r.effect = effect;
        r.phase = phase;
        r.duration = duration;
        r.wakePoint = {200, 150};
        r.targetScreen = screen;
        return r;
    }

    // The outputs are attached before run, since run already draws a frame and the recording would
    // otherwise miss it. They capture the fixture, so a view must not outlive the test that made
    // it.
    std::unique_ptr<FXView> make(const OverlayEffectRequest& r) {
        auto view = std::make_unique<FXView>(services(), r);
        view->setOutput({[this](const Image& image) { shown.push_back(image); },
                         [this](const std::optional<PanelShape>& mask) { masks.push_back(mask); }});
        return view;
    }

    // Run comes first and draws progress 0 at once; the display link then supplies the refreshes
    // that carry the effect to its end and to the completion.
    void play(FXView& view) {
        view.run([this] { ++completions; }, loop.uptime());
        view.startDisplayLink(loop.uptime());
    }
};

TEST_F(FXViewTest, CompletesOnceAtThePacedRateAfterItsLastFrame) {
    auto view = make(request(WakeEffect::fade, Phase::dark, 0.4));
    play(*view);
    ASSERT_EQ(shown.size(), 1u); // progress 0, before any refresh
    EXPECT_TRUE(allPixels(shown.front(), 0));

    // A 60 Hz screen with the default "frameRate" runs at 30 frames a second.
    loop.advanceBy(0.39);
    EXPECT_EQ(completions, 0);
    // One frame from run plus 0.39 * 30 = 11.7 paced ones gives 12.7; the tolerance of one allows
    // for where the refreshes fall.
    EXPECT_NEAR(double(view->framesCount()), 1 + 0.39 * 30, 1.0);
    // The clock now stands at 0.4001 s, just past the twelfth step of 1/30 s, which is where the
    // 0.4 s effect ends.
    loop.advanceBy(0.0101); // the refresh at 0.4 s
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(view->isLinked());
    EXPECT_TRUE(allPixels(view->frame(), opaqueBlack));

    const std::size_t framesAtEnd = shown.size();
    loop.advanceBy(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(shown.size(), framesAtEnd);
}

TEST_F(FXViewTest, NeverCompletesAfterStopAndRestsBlackOnlyAfterGoingDarkToTheEnd) {
    // The moment of the first stop: before run, between run and the display link, halfway through,
    // or after the completion.
    enum class When { beforeRun, beforeFrames, midway, afterEnd };
    struct Row {
        When when;
        Phase phase;
        int completions;
        std::uint32_t rest;
    };
    const Row rows[] = {
        {When::beforeRun, Phase::dark, 0, 0},
        {When::beforeFrames, Phase::dark, 0, 0},
        {When::midway, Phase::dark, 0, 0},
        {When::midway, Phase::light, 0, 0},
        // Stopping a finished going-dark effect keeps the screen black instead of clearing it.
        {When::afterEnd, Phase::dark, 1, opaqueBlack},
        {When::afterEnd, Phase::light, 1, 0},
    };
    for (const Row& row : rows) {
        // The When value counts in tens and the phase in units, so a failing midway row reads as
        // 20 plus its phase.
        SCOPED_TRACE(int(row.when) * 10 + int(row.phase));
        completions = 0;
        shown.clear();
        auto view = make(request(WakeEffect::melt, row.phase, 0.5));
        // A stop this early must make the later run and startDisplayLink do nothing: no frame, no
        // completion, just the clear resting picture.
        if (row.when == When::beforeRun)
            view->stop();
        view->run([this] { ++completions; }, loop.uptime());
        if (row.when == When::beforeFrames)
            view->stop();
        view->startDisplayLink(loop.uptime());
        // Of the 0.5 s effect, 0.25 is halfway and 0.6 is past the end; the two early rows let no
        // time pass.
        loop.advanceBy(row.when == When::midway ? 0.25 : row.when == When::afterEnd ? 0.6 : 0.0);
        view->stop();
        // The second stop must add no picture, or the count below would be off by one.
        view->stop();
        const std::size_t shownAtStop = shown.size();
        EXPECT_EQ(view->framesCount() + 1, int(shownAtStop)); // the resting picture is no frame

        // A display link or completion left alive by stop would show itself within this extra
        // second.
        loop.advanceBy(1);
        EXPECT_EQ(completions, row.completions);
        EXPECT_EQ(shown.size(), shownAtStop);
        EXPECT_TRUE(allPixels(shown.back(), row.rest));
        EXPECT_TRUE(view->isStopped());
    }
}

TEST_F(FXViewTest, ZeroDurationEndsOnTheFirstRefresh) {
    auto view = make(request(WakeEffect::tv, Phase::dark, 0));
    play(*view);
    // Even with no duration the completion is not called from inside run or startDisplayLink; it
    // waits for a refresh. A caller can therefore finish its own setup first.
    EXPECT_EQ(completions, 0);
    loop.advanceBy(1.0 / 30);
    EXPECT_EQ(completions, 1);
    // One frame comes from run and one from the refresh that finds the effect over.
    EXPECT_EQ(view->framesCount(), 2);
    EXPECT_TRUE(allPixels(view->frame(), opaqueBlack));
}

TEST_F(FXViewTest, InstantShowsItsEndStateFromTheFirstFrame) {
    for (Phase phase : {Phase::dark, Phase::light}) {
        auto view = make(request(WakeEffect::instant, phase, 0.4));
        // No display link is started, so the picture checked is the one run draws at progress 0.
        view->run([] {}, loop.uptime());
        EXPECT_TRUE(allPixels(view->frame(), phase == Phase::dark ? opaqueBlack : 0u));
    }
}

TEST_F(FXViewTest, FrameRateFollowsTheSettingAndTheScreen) {
    struct Row {
        double screenHz;
        std::optional<int> setting;
        int nativeMax;
        float target;
        FXView::FrameRateRange range;
    };
    // A missing or zero setting means 30, and -1 the screen's full rate. Settings above the
    // screen's maximum are cut to it, so 200 on 60 Hz gives 60. The maximum itself is at least 24,
    // which is why a 20 Hz screen reports 24 and pulls the default of 30 down to 24. When the
    // target does not divide the maximum, as with 30 on 144, the link's range reaches up to the
    // screen's rate.
    const Row rows[] = {
        {120, std::nullopt, 120, 30, {30, 30, 30}}, // 120 is a multiple of 30
        {60, 45, 60, 45, {45, 60, 60}},             // the link runs at 60 and pacing drops the surplus
        {20, 0, 24, 24, {24, 24, 24}},
        {120, -1, 120, 120, {120, 120, 120}},
        {60, 200, 60, 60, {60, 60, 60}},
        {144, 0, 144, 30, {30, 144, 144}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.screenHz) + " Hz, frameRate " + std::to_string(row.setting.value_or(0)));
        setRefreshRate(row.screenHz);
        // The defaults last for the whole test, so a row without a setting has to remove what
        // another row may have left.
        if (row.setting)
            defaults.set("frameRate", *row.setting);
        else
            defaults.remove("frameRate");
        auto view = make(request(WakeEffect::fade, Phase::dark, 1));
        play(*view);
        EXPECT_EQ(view->screenNativeMaxFPS(), row.nativeMax);
        EXPECT_EQ(view->targetFPS(), row.target);
        EXPECT_EQ(view->linkRange(), row.range);
        view->stop();
    }
}

TEST_F(FXViewTest, PacingDrawsAtTheTargetRateOnAFasterScreen) {
    struct Row {
        double screenHz;
        int setting;
        double framesPerSecond;
    };
    for (const Row& row : {Row{60, 45, 45}, Row{120, -1, 120}, Row{60, 0, 30}}) {
        SCOPED_TRACE(row.setting);
        setRefreshRate(row.screenHz);
        defaults.set("frameRate", row.setting);
        // Five seconds keep the effect running through the whole second that is counted.
        auto view = make(request(WakeEffect::dissolve, Phase::dark, 5));
        play(*view);
        // Play has already drawn the first frame; subtracting it leaves the paced ones. At 45 on a
        // 60 Hz screen, 15 of the 60 refreshes draw nothing.
        const int before = view->framesCount();
        loop.advanceBy(1);
        EXPECT_NEAR(double(view->framesCount() - before), row.framesPerSecond, 1.0);
        view->stop();
    }
}

TEST_F(FXViewTest, BitmapIsCappedByTheLongerSideAndNeverLargerThanTheView) {
    struct Row {
        Value maxSide;
        Size bitmap;
        double scale;
    };
    // The default cap is 1024: 1920 shrinks to 1024, a scale of 0.533, and 1080 follows to 576. A
    // cap of 4096 enlarges nothing, and the bitmap stays at one pixel per point although the
    // screen's scale is 2. With -5 the longer side becomes 1 and the height, which would be 0.56,
    // is also held at 1.
    const Row rows[] = {
        {Value(), {1024, 576}, 1024.0 / 1920},
        {Value(4096), {1920, 1080}, 1},
        {Value("2000"), {1024, 576}, 1024.0 / 1920}, // not an integer: the default
        {Value(-5), {1, 1}, 1.0 / 1920},             // nonsense still gives a bitmap to draw into
    };
    for (const Row& row : rows) {
        if (row.maxSide.isMissing())
            defaults.remove("fxMaxSide");
        else
            defaults.set("fxMaxSide", row.maxSide);
        OverlayEffectRequest c = request(WakeEffect::blackhole, Phase::dark, 0.4);
        c.bounds = {0, 0, 1920, 1080};
        c.wakePoint = {960, 540};
        auto view = make(c);
        EXPECT_EQ(view->bitmapSize(), row.bitmap);
        EXPECT_DOUBLE_EQ(view->scale(), row.scale);
        // The wake point is kept in bitmap pixels: 960 becomes 512 at the default cap.
        EXPECT_DOUBLE_EQ(view->wake().x, 960 * row.scale);
        view->run([] {}, loop.uptime());
        EXPECT_EQ(view->frame().width, int(row.bitmap.width));
    }
}

TEST_F(FXViewTest, MaskOnlyWhenTheEffectCoversPartOfTheView) {
    const OverlayCornerSpandrel piece{{100, 100, 80, 60}, 12, OverlayCornerSpandrel::Corner::topLeft, {100, 148, 12, 12}};
    // Checked here because the loop below dereferences the shape piece.
    ASSERT_TRUE(piece.shapePiece().has_value());
    struct Row {
        std::optional<std::vector<Rect>> keep;
        std::vector<OverlayCornerSpandrel> spandrels;
        bool masked;
    };
    // In the second row x, y, width and height are each off by at most 0.4, which still counts as
    // the whole view. The third row keeps everything but has a corner piece to leave out, and the
    // fourth leaves a gap from y 100 to 200, so both need a mask.
    const Row rows[] = {
        {std::nullopt, {}, false},
        {std::vector<Rect>{{0.3, -0.4, 400.4, 299.6}}, {}, false}, // the whole view, within half a point
        {std::vector<Rect>{{0, 0, 400, 300}}, {piece}, true},
        {std::vector<Rect>{{0, 0, 400, 100}, {0, 200, 400, 100}}, {}, true},
    };
    for (const Row& row : rows) {
        OverlayEffectRequest c = request(WakeEffect::instant, Phase::dark, 0.2);
        c.keepRects = row.keep;
        c.spandrels = row.spandrels;
        c.cornerRadius = 12;
        auto view = make(c);
        EXPECT_EQ(view->mask().has_value(), row.masked);
        if (row.masked) {
            EXPECT_EQ(view->mask()->rects, *row.keep);
            EXPECT_EQ(view->mask()->corners.size(), row.spandrels.size());
            if (!row.spandrels.empty()) {
                EXPECT_EQ(view->mask()->corners.front(), *piece.shapePiece());
            }
        }
        // Without a mask the corner radius rounds the view's corners.
        view->run([] {}, loop.uptime());
        EXPECT_EQ(view->frame().pixel(0, 0), row.masked ? opaqueBlack : 0u);
        // In the last row this point lies in the gap between the strips and is black all the same:
        // the frame is drawn whole, and the mask is left to whoever shows it.
        EXPECT_EQ(view->frame().pixel(200, 150), opaqueBlack);
    }
}

TEST_F(FXViewTest, NewKeepRectsReplaceTheMaskAndTheRoundedCorners) {
    OverlayEffectRequest c = request(WakeEffect::instant, Phase::dark, 0.2);
    c.cornerRadius = 12;
    auto view = make(c);
    play(*view);
    EXPECT_EQ(view->frame().pixel(0, 0), 0u);

    const std::vector<Rect> rects{{0, 0, 200, 300}};
    view->updateKeepRects(rects, {}, std::nullopt);
    // Neither building nor running the unmasked view sent a mask, so this one comes from the
    // update.
    ASSERT_EQ(masks.size(), 1u);
    ASSERT_TRUE(masks.back().has_value());
    EXPECT_EQ(masks.back()->rects, rects);
    EXPECT_EQ(view->cornerRadius(), 0);
    // Later frames must be drawn without the rounding, so the corner that was clear above has to
    // turn black.
    loop.advanceBy(0.3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view->frame().pixel(0, 0), opaqueBlack);
}

TEST_F(FXViewTest, EclipseKeepsTheKeepRectangleItStartedWith) {
    const Rect first{10, 10, 100, 100}, second{50, 50, 200, 200};
    for (WakeEffect effect : {WakeEffect::eclipse, WakeEffect::fade}) {
        OverlayEffectRequest c = request(effect, Phase::light, 0.4);
        c.gpuKeepRect = first;
        auto view = make(c);
        view->updateKeepRects({}, {}, second);
        EXPECT_EQ(view->gpuKeepRect(), effect == WakeEffect::eclipse ? first : second);
        // A missing rectangle changes nothing: fade stays on the second one and eclipse on its
        // first.
        view->updateKeepRects({}, {}, std::nullopt);
        EXPECT_EQ(view->gpuKeepRect(), effect == WakeEffect::eclipse ? first : second);
    }
}

TEST_F(FXViewTest, OverlayFactoryShowsTheFramesOnThePanelInsideTheMask) {
    SimWindowServer& panels = desktop.panels();
    PanelConfig panelConfig;
    panelConfig.frame = {0, 0, 400, 300};
    panelConfig.level = 100;
    panelConfig.background = Color::clear();
    panelConfig.ignoresMouse = true;
    // The panel has to exist before the request names it, as the factory's view shows its frames
    // there.
    const PanelId panel = panels.create(panelConfig);
    panels.orderFront(panel);

    OverlayEffectRequest r = request(WakeEffect::eclipse, Phase::dark, 0.4);
    r.panel = panel;
    r.keepRects = std::vector<Rect>{{0, 0, 200, 300}}; // the left half: the right half holds a lit window
    std::shared_ptr<OverlayEffectView> view = FXView::overlayFactory(services(), panels)(r);
    ASSERT_NE(view, nullptr);
    view->run([this] { ++completions; }, loop.uptime());
    view->startDisplayLink(loop.uptime());
    EXPECT_FALSE(desktop.isBlackAt({100, 150}));

    loop.advanceBy(0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(desktop.isBlackAt({100, 150}));
    EXPECT_TRUE(desktop.isBlackAt({1, 299}));
    // This point is outside the kept half, so it stays lit although the effect has ended in full
    // black.
    EXPECT_FALSE(desktop.isBlackAt({300, 150}));

    // A new mask shows at once; stopping a finished going-dark effect leaves the black in place.
    view->updateKeepRects({{0, 0, 400, 300}}, {}, std::nullopt);
    view->stop();
    EXPECT_TRUE(desktop.isBlackAt({300, 150}));
}

TEST_F(FXViewTest, MayBeDestroyedByItsOwnCompletion) {
    auto view = make(request(WakeEffect::snap, Phase::light, 0.2));
    view->run([&] {
        ++completions;
        // Resetting comes last, so the lambda uses none of its captures once the view is gone. It
        // also means that whatever calls the completion must not touch the view afterwards.
        view.reset();
    }, loop.uptime());
    view->startDisplayLink(loop.uptime());
    loop.advanceBy(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view, nullptr);
    EXPECT_TRUE(allPixels(shown.back(), 0));
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace fx_view_test {

// The overlay of the simulated desktop playing its effects on real effect views.
class FXViewOverlayTest : public OverlayFixture {
protected:
    // The factory is replaced in the constructor, before a test can call show, so each effect view
    // the overlay asks for is a real one. The services are in the same order as in services()
    // above.
    FXViewOverlayTest() {
        overlay.makeEffectView =
            FXView::overlayFactory({desk.runLoop(), desk.runLoop(), desk.screens(), desk.defaults()}, desk.panels());
    }
};

TEST_F(FXViewOverlayTest, GoingDarkAndWakingPlayAroundALitWindow) {
    // The window spans x 600 to 800 and y 300 to 500, so the point (700, 400) checked throughout
    // is its centre.
    const std::uint32_t window = addWindow({600, 300, 200, 200}, red);
    overlay.show(screens(), {litWindow(window)}, WakeEffect::melt, 0.675, 1.0);
    desk.runLoop().advanceBy(0.3);
    // The liquid front has crossed the left of the screen, not yet the right; the lit window stays.
    EXPECT_TRUE(desk.isBlackAt({20, 400}));
    EXPECT_FALSE(desk.isBlackAt({980, 400}));
    EXPECT_TRUE(shows({700, 400}, red));

    desk.runLoop().advanceBy(1);
    EXPECT_TRUE(desk.isBlackAt({20, 400}));
    EXPECT_TRUE(desk.isBlackAt({980, 400}));
    EXPECT_TRUE(shows({700, 400}, red));

    int woke = 0;
    overlay.hide(WakeEffect::eclipse, [&] { ++woke; }, 0.8);
    // At 0.2 s the wake is still playing, so its callback must not have come, and the window must
    // show through the effect.
    desk.runLoop().advanceBy(0.2);
    EXPECT_EQ(woke, 0);
    EXPECT_TRUE(shows({700, 400}, red));
    desk.runLoop().advanceBy(1);
    EXPECT_EQ(woke, 1);
    EXPECT_FALSE(desk.isBlackAt({20, 400}));
    EXPECT_FALSE(desk.isBlackAt({980, 400}));
    EXPECT_TRUE(shows({700, 400}, red));
}

} // namespace
} // anonymous namespace
} // namespace nokto
