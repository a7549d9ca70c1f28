#include "hub/ShellFixture.h"
#include "effects/ProgramGpuEffects.h"
#include "overlay/Overlay.h"

#include <set>

namespace nokto {
namespace {
namespace gpu_effects_program_test {

// The GPU effects in the composed program: made at launch from the platform's drawing device, prewarmed for
// the screens, and used by the black's effects; without a device, one log line and the plain drawing.
class GpuEffectsProgramTest : public ShellFixture {
protected:
    void start(bool deviceAvailable) {
        desk.gpu().setAvailable(deviceAvailable);
        set("wakeEffect", Value("snap"));
        launch();
    }
    long framesOfKind(std::uint32_t kind) {
        long n = 0;
        for (const auto& recorded : desk.gpu().frames())
            if (recorded.frame.draws.front().uniforms[52] == kind)
                ++n;
        return n;
    }
};

TEST_F(GpuEffectsProgramTest, ARunningDevicePrewarmsAtLaunchAndDrawsTheGoingDarkEffect) {
    start(true);
    EXPECT_EQ(logCount("FXGPU: ready on Simulated GPU in "), 1);
    EXPECT_GE(framesOfKind(7), 1); // the prewarming frame of the screen
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(logCount("effect snap dark 1000x800 (drawn at "), 1);
    EXPECT_GT(framesOfKind(0), 3);
    EXPECT_EQ(logCount("FXGPU: "), 1);
}

// A device whose fences never signal (a stuck driver) holds the launch for one frame's time at most; the
// stall is logged once and the effects are drawn plainly.
TEST_F(GpuEffectsProgramTest, ADeviceThatNeverFinishesAFrameHoldsTheLaunchAFrameAtMost) {
    desk.gpu().holdCompletions(true);
    desk.gpu().setAvailable(true);
    set("wakeEffect", Value("snap"));
    program->launch();
    loop().runUntilIdle();
    EXPECT_GT(desk.gpu().longestFruitlessWait(), 0.0);
    EXPECT_LE(desk.gpu().longestFruitlessWait(), 1.0 / 60 + 1e-9);
    EXPECT_EQ(desk.gpu().waitsWithoutEnd(), 0);
    ASSERT_EQ(framesOfKind(7), 1) << "the prewarming frame, still unfinished";

    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(logCount("FXGPU: the device has not finished a frame; drawn effects use the plain drawing"), 1);
    EXPECT_EQ(logCount("effect snap dark 1000x800: "), 1) << "drawn plainly, not on the device";
    EXPECT_EQ(framesOfKind(0), 0);
    EXPECT_EQ(desk.gpu().waitsWithoutEnd(), 0);
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    loop().advanceBy(3);
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(logCount("FXGPU: the device has not finished a frame"), 1) << "logged once";
}

TEST_F(GpuEffectsProgramTest, WhereTheDeviceDrawsIntoWindowsTheFramesGoStraightIntoTheEffectPanel) {
    desk.gpu().setDrawsIntoWindows(true);
    start(true);
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(logCount("effect snap dark 1000x800 (drawn at "), 1);
    const auto& shown = desk.gpu().shownInWindows();
    ASSERT_GT(shown.size(), 3u);
    for (const auto& frame : shown)
        EXPECT_EQ(frame.window, shown.front().window);
    EXPECT_NE(shown.front().window, 0u);
    // The final frame is the last one shown; the window is let go once the effect panel has gone (the one
    // held now is the resting black's prepared wake panel).
    EXPECT_EQ(shown.back().frame, desk.gpu().frames().back().id);
    EXPECT_EQ(desk.gpu().heldWindows().count(shown.front().window), 0u);
}

// While the black rests, its wake panel's window is made ready for the renderer's frames (the window's
// surface, a context for the effect thread), so the wake's first frame makes neither; a wake that does not
// draw on the panel lets both go.
TEST_F(GpuEffectsProgramTest, TheRestingBlacksWakePanelIsReadyForGpuFramesAheadOfTheWake) {
    desk.gpu().setDrawsIntoWindows(true);
    start(true);
    SimGpuDevice& gpu = desk.gpu();
    auto preparedWindow = [&] {
        const auto& prepared = c().overlay->preparedWakePanels;
        return prepared.size() == 1 ? desk.panels().windowNumber(prepared.begin()->second) : 0u;
    };

    blackOut();
    loop().advanceBy(3);
    const std::uint32_t window = preparedWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(gpu.heldWindows(), std::set<std::uint32_t>{window});
    EXPECT_EQ(gpu.spareContexts(), 1u);
    const int surfaces = gpu.windowSurfacesMade(), contexts = gpu.threadContextsMade();
    const std::size_t shownBefore = gpu.shownInWindows().size();
    const std::size_t framesBefore = gpu.frames().size();
    // Resting costs nothing: no frame is drawn or shown while the black stays.
    loop().advanceBy(5);
    EXPECT_EQ(gpu.frames().size(), framesBefore);
    EXPECT_EQ(gpu.shownInWindows().size(), shownBefore);

    c().wakeNowFromSettings();
    loop().advanceBy(3);
    ASSERT_FALSE(c().isBlackShown());
    const auto& shown = gpu.shownInWindows();
    ASSERT_GT(shown.size(), shownBefore + 3);
    for (std::size_t i = shownBefore; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].window, window);
    EXPECT_EQ(gpu.windowSurfacesMade(), surfaces);
    EXPECT_EQ(gpu.threadContextsMade(), contexts);
    EXPECT_TRUE(gpu.heldWindows().empty());
    EXPECT_EQ(gpu.spareContexts(), 0u);

    // An instant wake draws nothing on the prepared panel: what was made ready for it goes with the black.
    blackOut();
    loop().advanceBy(3);
    ASSERT_NE(preparedWindow(), 0u);
    set("wakeEffect", Value("instant"));
    c().wakeNowFromSettings();
    loop().advanceBy(1);
    ASSERT_FALSE(c().isBlackShown());
    EXPECT_TRUE(gpu.heldWindows().empty());
    EXPECT_EQ(gpu.spareContexts(), 0u);
}

TEST_F(GpuEffectsProgramTest, WithoutADeviceTheUnavailableLineComesOnceAndEffectsDrawOnTheCpu) {
    start(false);
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(logCount("FXGPU: unavailable (no drawing device in the simulated desktop); drawn effects use the "
                       "plain drawing"),
              1);
    EXPECT_EQ(logCount("effect snap dark 1000x800: "), 1);
    EXPECT_EQ(desk.gpu().starts(), 1);
    EXPECT_TRUE(desk.gpu().frames().empty());
}

// Without a compositor the panels cannot show GPU frames: nothing starts the device at launch or when the
// screens change, and the black's effects draw on the CPU. Once a compositor runs, the renderer starts on the
// first black-out that can use it, once.
TEST_F(GpuEffectsProgramTest, WithoutACompositorTheRendererWaitsForAnEffectThatCanShowItsFrames) {
    desk.windows().setCompositing(false);
    start(true);
    desk.addScreen({1000, 0, 1000, 800}, "Side", "uuid-side");
    loop().advanceBy(1);
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(desk.gpu().starts(), 0);
    EXPECT_EQ(logCount("FXGPU: "), 0);
    EXPECT_TRUE(desk.gpu().frames().empty());
    c().wakeNowFromSettings();
    loop().advanceBy(3);
    ASSERT_FALSE(c().isBlackShown());

    // The first black-out that can use the renderer starts it; its going-dark effect, asked before the
    // renderer is ready, is drawn plainly, and the wake on the renderer.
    desk.windows().setCompositing(true);
    const long drawnPlainly = logCount("effect snap dark 1000x800: ");
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(desk.gpu().starts(), 1);
    EXPECT_EQ(logCount("FXGPU: ready on Simulated GPU in "), 1);
    EXPECT_EQ(logCount("effect snap dark 1000x800: "), drawnPlainly + 2) << "on each screen";
    EXPECT_EQ(framesOfKind(0), 0);
    c().wakeNowFromSettings();
    loop().advanceBy(3);
    EXPECT_GT(framesOfKind(0), 3);
}

// The renderer starts on a thread of its own, asked at launch: the launch returns before it is made, an
// effect asked for meanwhile takes the plain drawing, and the first effect after it is ready draws on it.
TEST_F(GpuEffectsProgramTest, TheRendererStartsOffTheMainThreadAheadOfTheFirstEffect) {
    desk.gpu().setAvailable(true);
    set("wakeEffect", Value("snap"));
    program->launch();
    EXPECT_EQ(desk.gpu().starts(), 0) << "asked, not made on the launch's turn";
    EXPECT_FALSE(c().overlay->gpuRendererAvailable());
    loop().runUntilIdle();
    EXPECT_EQ(desk.gpu().starts(), 1) << "asked once";
    EXPECT_EQ(desk.gpu().startsOnMainThread(), 0);
    EXPECT_EQ(logCount("FXGPU: ready on Simulated GPU in "), 1);
    EXPECT_GE(framesOfKind(7), 1) << "the screen's surfaces prewarmed once it was ready";
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(logCount("effect snap dark 1000x800 (drawn at "), 1);
}

// A quiet minute after the last effect, the renderer and what the device holds for it go; the black at rest
// keeps them, as its wake may come at any moment. The next black-out starts it again off the main thread: its
// going-dark effect is drawn plainly, and by the time the black rests the wake panel is ready for the
// renderer's frames.
TEST_F(GpuEffectsProgramTest, TheRendererGoesAfterAQuietMinuteAndComesBackForTheNextBlack) {
    desk.gpu().setDrawsIntoWindows(true);
    start(true);
    SimGpuDevice& gpu = desk.gpu();
    blackOut();
    loop().advanceBy(3);
    loop().advanceBy(3 * ProgramGpuEffects::quietTime);
    EXPECT_EQ(gpu.stops(), 0) << "kept while the black rests";
    c().wakeNowFromSettings();
    loop().advanceBy(3);
    ASSERT_FALSE(c().isBlackShown());
    loop().advanceBy(ProgramGpuEffects::quietTime - 10);
    EXPECT_EQ(gpu.stops(), 0);
    loop().advanceBy(15);
    EXPECT_EQ(gpu.stops(), 1);
    EXPECT_FALSE(gpu.isStarted());
    EXPECT_EQ(gpu.liveTargets(), 0u);
    EXPECT_EQ(logCount("FXGPU: let go after a quiet minute"), 1);
    desk.addScreen({1000, 0, 1000, 800}, "Side", "uuid-side");
    loop().advanceBy(10);
    EXPECT_EQ(gpu.starts(), 1) << "nothing starts it while no black needs it, not even new screens";

    const long darkDrawnPlainly = logCount("effect snap dark 1000x800: ");
    const std::size_t shownBefore = gpu.shownInWindows().size();
    blackOut();
    loop().advanceBy(3);
    EXPECT_EQ(gpu.starts(), 2);
    EXPECT_EQ(gpu.startsOnMainThread(), 0);
    EXPECT_EQ(logCount("effect snap dark 1000x800: "), darkDrawnPlainly + 2) << "on each screen";
    ASSERT_EQ(c().overlay->preparedWakePanels.size(), 2u);
    EXPECT_EQ(gpu.heldWindows().size(), 2u);
    c().wakeNowFromSettings();
    loop().advanceBy(3);
    ASSERT_FALSE(c().isBlackShown());
    EXPECT_GT(gpu.shownInWindows().size(), shownBefore + 3) << "the wake drawn on the restarted renderer";
}

} // namespace
} // anonymous namespace
} // namespace nokto
