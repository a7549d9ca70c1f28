#include "effects/FXView.h"

#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "effects/ProgramGpuEffects.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace nokto {
namespace {
namespace fx_view_gpu_test {

using Phase = EffectPhase;

// The GPU frames of the effect view on the recording device: frames finish in virtual time, and a test may
// hold them to finish them itself.
class FXViewGpuTest : public ::testing::Test {
protected:
    SimDesktop desktop;
    SimRunLoop& loop = desktop.runLoop();
    SimGpuDevice& device = desktop.gpu();
    ScreenInfo screen{.displayNumber = 7, .frame = {0, 0, 400, 300}, .scale = 2, .refreshRate = 60};
    std::unique_ptr<ProgramGpuEffects> gpu;
    std::vector<Image> shown;
    std::vector<std::optional<PanelShape>> masks;
    int completions = 0;

    void SetUp() override {
        LogFile::configure(desktop.paths().logs());
        desktop.setScreens({screen});
        device.setAvailable(true);
        gpu = std::make_unique<ProgramGpuEffects>(device, loop, loop);
        gpu->startAhead();
        loop.runUntilIdle();
    }
    void TearDown() override { LogFile::configure(""); }

    OverlayEffectRequest request(WakeEffect effect, Phase phase, Seconds duration) {
        OverlayEffectRequest r;
        r.bounds = {0, 0, 400, 300};
        r.effect = effect;
        r.phase = phase;
        r.duration = duration;
        r.wakePoint = {200, 150};
        r.targetScreen = screen;
        r.keepRects = std::vector<Rect>{{0, 0, 200, 300}};
        return r;
    }

    std::unique_ptr<FXView> make(const OverlayEffectRequest& r) {
        auto view = std::make_unique<FXView>(FXView::Services{loop, loop, desktop.screens(), desktop.defaults(), gpu.get()}, r);
        view->setOutput({[this](const Image& image) { shown.push_back(image); },
                         [this](const std::optional<PanelShape>& mask) { masks.push_back(mask); }});
        return view;
    }

    void play(FXView& view) {
        view.run([this] { ++completions; }, loop.uptime());
        view.startDisplayLink(loop.uptime());
    }

    // The frame a shown picture came from (the recording device fills a read-back with it).
    static std::uint32_t frameOf(const Image& image) { return image.pixels.empty() ? 0 : image.pixels.front(); }
};

TEST_F(FXViewGpuTest, TakesARingAtTheBackingScaleAndShowsFramesInOrder) {
    auto view = make(request(WakeEffect::snap, Phase::dark, 0.4));
    ASSERT_TRUE(view->drawsOnGpu());
    EXPECT_EQ(*view->surfacePixelSize(), (Size{800, 600}));
    play(*view);
    ASSERT_EQ(shown.size(), 1u); // progress 0 needs no GPU: clear going dark
    EXPECT_EQ(shown[0].pixel(0, 0), 0u);

    loop.advanceBy(0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_GE(view->framesCount(), view->gpuTicks() - 2);
    // The final frame is the last one shown, and the view stays on it.
    EXPECT_EQ(frameOf(shown.back()), std::uint32_t(device.frames().back().id));
    // Every frame was encoded on the effect thread, which let go of its drawing context at the end.
    for (const SimGpuDevice::Recorded& frame : device.frames())
        EXPECT_TRUE(frame.onWorker) << frame.id;
    EXPECT_EQ(device.attachedThreads(), 0u);
    EXPECT_NE(view->statsText().find(", gpu 2.00/2.00ms, gaps "), std::string::npos);
    EXPECT_NE(view->statsText().find("mask yes"), std::string::npos);
    EXPECT_EQ(test::logLinesStartingWith("effect snap: "), 0);
}

// Two effect panels at once (two screens): each runs its frames on a thread of its own, and both draw with
// the programs the renderer compiled once.
TEST_F(FXViewGpuTest, TwoPanelsEachHaveAThreadAndShareTheRenderersPrograms) {
    auto left = make(request(WakeEffect::snap, Phase::dark, 0.4));
    auto right = make(request(WakeEffect::snap, Phase::dark, 0.4));
    play(*left);
    play(*right);
    loop.advanceBy(0.1);
    EXPECT_EQ(device.attachedThreads(), 2u);
    std::set<std::vector<GpuProgramId>> programs;
    for (const SimGpuDevice::Recorded& frame : device.frames()) {
        std::vector<GpuProgramId> used;
        for (const GpuDraw& draw : frame.frame.draws)
            used.push_back(draw.program);
        programs.insert(used);
    }
    EXPECT_EQ(programs.size(), 1u); // the same screen pass and particles for every frame of both
    EXPECT_GE(device.frames().size(), 4u);
    loop.advanceBy(0.5);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(device.attachedThreads(), 0u);
}

TEST_F(FXViewGpuTest, TwoFramesInFlightSkipTheThirdRefresh) {
    device.holdCompletions(true);
    auto view = make(request(WakeEffect::melt, Phase::dark, 1.0));
    play(*view);
    const std::size_t before = device.frames().size();
    // 30 frames a second on a 60 Hz screen: three paced refreshes.
    loop.advanceBy(0.1);
    EXPECT_EQ(device.frames().size() - before, 2u);
    EXPECT_EQ(view->gpuInflight(), 2);
    EXPECT_GE(view->gpuTicks(), 3);
    EXPECT_EQ(view->framesCount(), 1);

    // Finishing one frees a slot for the next refresh.
    device.complete(device.pending().front());
    EXPECT_EQ(view->framesCount(), 2);
    loop.advanceBy(0.04);
    EXPECT_EQ(device.frames().size() - before, 3u);
}

// The effect thread draws its first frame as soon as it has started, before any refresh has come, and
// waits for it to show it at once; the refreshes then pace the rest from it (30 frames a second on a 60 Hz
// screen), which are shown when found done.
TEST_F(FXViewGpuTest, TheFirstFrameIsDrawnAtOnceAndTheRefreshesPaceTheRest) {
    device.setLatency(0.01);
    auto view = make(request(WakeEffect::fade, Phase::light, 0.4));
    play(*view);
    loop.runUntilIdle();
    ASSERT_EQ(device.frames().size(), 1u);
    EXPECT_TRUE(device.frames().front().onWorker);
    EXPECT_EQ(view->gpuTicks(), 1);
    EXPECT_EQ(view->firstVBlankAt(), loop.uptime());
    EXPECT_TRUE(device.pending().empty());
    ASSERT_EQ(shown.size(), 2u); // black at progress 0, then the first drawn frame
    EXPECT_EQ(frameOf(shown.back()), std::uint32_t(device.frames().front().id));

    loop.advanceBy(0.02);
    EXPECT_EQ(device.frames().size(), 1u); // the next paced refresh is a period of 30 a second away
    loop.advanceBy(0.02);
    EXPECT_EQ(device.frames().size(), 2u);
    EXPECT_EQ(device.pending().size(), 1u);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(FXViewGpuTest, AnOlderFrameFinishingAfterANewerOneIsNotShown) {
    device.holdCompletions(true);
    auto view = make(request(WakeEffect::tv, Phase::dark, 1.0));
    play(*view);
    loop.advanceBy(0.07);
    const std::vector<GpuFrameId> pending = device.pending();
    ASSERT_EQ(pending.size(), 2u);
    device.complete(pending[1]);
    const int afterNewer = view->framesCount();
    device.complete(pending[0]);
    EXPECT_EQ(view->framesCount(), afterNewer);
    EXPECT_EQ(frameOf(shown.back()), std::uint32_t(pending[1]));
}

TEST_F(FXViewGpuTest, LateFramesCountAgainstTheTargetRate) {
    struct Case {
        int frameRate;
        double refresh;
        double gapMs;
        int late;
    } cases[] = {{60, 60, 23.3, 0}, {60, 60, 23.4, 1}, {-1, 120, 11.4, 0}, {-1, 120, 11.6, 1}};
    for (const Case& c : cases) {
        desktop.defaults().set("frameRate", Value(std::int64_t(c.frameRate)));
        screen.refreshRate = c.refresh;
        desktop.setScreens({screen});
        auto view = make(request(WakeEffect::dissolve, Phase::dark, 1.0));
        view->run([] {}, loop.uptime());
        view->presentGPUFrame(GpuSurface{}, 1);
        loop.advanceBy(c.gapMs / 1000);
        view->presentGPUFrame(GpuSurface{}, 2);
        EXPECT_EQ(view->framesCount(), 3); // the first frame and the two
        EXPECT_EQ(view->gpuLateFrames(), c.late) << c.frameRate << " " << c.gapMs;
    }
}

TEST_F(FXViewGpuTest, StopMidRunShowsNothingMoreAndReturnsTheRingOnce) {
    device.holdCompletions(true);
    auto view = make(request(WakeEffect::eclipse, Phase::dark, 1.0));
    play(*view);
    loop.advanceBy(0.07);
    ASSERT_EQ(view->gpuInflight(), 2);
    const std::size_t shownBefore = shown.size();
    const std::size_t encodedBefore = device.frames().size();
    EXPECT_EQ(device.attachedThreads(), 1u);
    view->stop();
    EXPECT_EQ(device.attachedThreads(), 0u); // the effect thread ended at once
    EXPECT_FALSE(view->surfacesReturned()); // two frames still in flight
    for (GpuFrameId frame : device.pending())
        device.complete(frame);
    EXPECT_TRUE(view->surfacesReturned());
    EXPECT_EQ(gpu->shared()->pool().ringsOf("800x600"), 1u);
    loop.advanceBy(2);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(shown.size(), shownBefore + 1); // the resting picture: clear
    EXPECT_EQ(shown.back().pixel(0, 0), 0u);
    EXPECT_EQ(device.frames().size(), encodedBefore); // nothing encoded after the stop
    // Releasing the view gives nothing back a second time.
    view.reset();
    EXPECT_EQ(gpu->shared()->pool().ringsOf("800x600"), 1u);
}

TEST_F(FXViewGpuTest, AGoingDarkRunStoppedAfterItsFinalFrameStaysBlack) {
    auto view = make(request(WakeEffect::blackhole, Phase::dark, 0.2));
    play(*view);
    loop.advanceBy(0.3);
    ASSERT_EQ(completions, 1);
    view->stop();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().pixel(0, 0), 0xFF000000u);
    EXPECT_TRUE(view->surfacesReturned());
}

TEST_F(FXViewGpuTest, AMaskChangedWhileFramesRunShowsWithTheNextFrame) {
    device.holdCompletions(true);
    auto view = make(request(WakeEffect::dissolve, Phase::dark, 1.0));
    play(*view);
    loop.advanceBy(0.05);
    const std::size_t masksBefore = masks.size();
    view->updateKeepRects({{0, 0, 100, 100}}, {}, Rect{10, 10, 20, 20});
    EXPECT_EQ(masks.size(), masksBefore);
    device.complete(device.pending().back());
    ASSERT_EQ(masks.size(), masksBefore + 1);
    EXPECT_EQ(masks.back()->rects, (std::vector<Rect>{{0, 0, 100, 100}}));
}

TEST_F(FXViewGpuTest, FramesGoStraightIntoTheWindowWhereTheDeviceCanElseTheyAreReadBack) {
    for (const bool intoWindow : {true, false}) {
        shown.clear();
        device.setDrawsIntoWindows(intoWindow);
        const std::size_t inWindowBefore = device.shownInWindows().size();
        auto view = make(request(WakeEffect::ink, Phase::dark, 0.4));
        FXView::Output output{[this](const Image& image) { shown.push_back(image); }, {}};
        FXView::connectPanelWindow(output, gpu->sharedRef(), 41);
        view->setOutput(std::move(output));
        play(*view);
        loop.advanceBy(0.5);
        ASSERT_EQ(completions, intoWindow ? 1 : 2);
        const std::size_t inWindow = device.shownInWindows().size() - inWindowBefore;
        // Every frame but the first (which needs no GPU) is shown once, one way or the other.
        EXPECT_EQ(int(shown.size() + inWindow), view->framesCount()) << intoWindow;
        if (intoWindow) {
            EXPECT_EQ(shown.size(), 1u);
            EXPECT_EQ(device.shownInWindows().back().window, 41u);
            EXPECT_EQ(device.shownInWindows().back().frame, device.frames().back().id); // the final frame
            EXPECT_EQ(device.heldWindows(), (std::set<std::uint32_t>{41}));
            view->stop(); // the resting picture goes to the panel; the window is let go
            EXPECT_TRUE(device.heldWindows().empty());
            EXPECT_EQ(shown.size(), 2u);
        } else {
            EXPECT_EQ(inWindow, 0u);
            EXPECT_EQ(frameOf(shown.back()), std::uint32_t(device.frames().back().id));
        }
    }
}

TEST_F(FXViewGpuTest, NoRendererOrNoGpuKindDrawsOnTheCpu) {
    EXPECT_FALSE(make(request(WakeEffect::instant, Phase::dark, 0.4))->drawsOnGpu());
    device.setAvailable(false);
    gpu = std::make_unique<ProgramGpuEffects>(device, loop, loop);
    gpu->startAhead();
    loop.runUntilIdle();
    auto view = make(request(WakeEffect::snap, Phase::dark, 0.4));
    EXPECT_FALSE(view->drawsOnGpu());
    EXPECT_FALSE(view->surfacePixelSize());
    (void)make(request(WakeEffect::fade, Phase::dark, 0.4));
    EXPECT_EQ(test::logLinesStartingWith("FXGPU: unavailable ("), 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
