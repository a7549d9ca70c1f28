#include "effects/view/EffectSampleView.h"
#include "effects/view/GpuEffectSampleView.h"

#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "effects/ProgramGpuEffects.h"

#include <QApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <set>

namespace nokto {
namespace {
namespace gpu_effect_sample_view_test {

void ensureApplication() {
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nokto_view_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The GPU sample view offscreen, on the recording drawing device of the simulated desktop.
class GpuEffectSampleViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }
    void SetUp() override {
        desk.gpu().setAvailable(true);
        gpu.startAhead();
        desk.runLoop().runUntilIdle();
        view.resize(320, 200);
    }

    static double now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
    static bool blackAt(const QImage& image, double fx, double fy) {
        const QRgb p = image.pixel(int(fx * image.width()), int(fy * image.height()));
        return qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
    }

    SimDesktop desk;
    ProgramGpuEffects gpu{desk.gpu(), desk.runLoop(), desk.runLoop()};
    GpuEffectSampleView view{gpu};
};

TEST_F(GpuEffectSampleViewTest, DrawsTheGoingDarkFrameOnTheGpuAndTheBlackWithTheLitWindow) {
    view.configure(WakeEffect::snap, 0.4, now() - 0.7 - 0.2, 30, 60);
    view.show();
    const std::size_t framesBefore = desk.gpu().frames().size();
    view.requestFrame(now());
    EXPECT_GT(desk.gpu().frames().size(), framesBefore); // a GPU frame of the going-dark phase

    view.configure(WakeEffect::snap, 0.4, now() - 0.7 - 1.25 - 0.5, 30, 60);
    const QImage black = view.grab().toImage();
    EXPECT_TRUE(blackAt(black, 0.3, 0.4));
    EXPECT_FALSE(blackAt(black, 0.7, 0.3)); // the lit window
    // The lead-in shows the desktop.
    view.configure(WakeEffect::snap, 0.4, now() - 0.1, 30, 60);
    EXPECT_FALSE(blackAt(view.grab().toImage(), 0.3, 0.4));
}

TEST_F(GpuEffectSampleViewTest, GoingDarkFramesTakeTheViewsOwnRingInTurnAndStoppingLetsItGo) {
    view.configure(WakeEffect::snap, 0.4, now() - 1.2, 30, 60); // inside the going-dark phase
    view.show();
    ASSERT_EQ(view.ringSurfaces().size(), 3u);
    const std::size_t live = desk.gpu().liveTargets();
    for (int i = 0; i < 3; ++i)
        view.requestFrame(now());
    std::set<GpuTargetId> targets;
    const auto& frames = desk.gpu().frames();
    for (std::size_t i = frames.size() - 3; i < frames.size(); ++i)
        targets.insert(frames[i].frame.target);
    std::set<GpuTargetId> ring;
    for (const GpuSurface& surface : view.ringSurfaces())
        ring.insert(surface.id);
    EXPECT_EQ(targets, ring);
    EXPECT_EQ(desk.gpu().liveTargets(), live); // kept while the size stays

    // A new size makes a new ring in place of the old one.
    view.resize(400, 250);
    EXPECT_EQ(view.ringSurfaces().size(), 3u);
    EXPECT_FALSE(ring.count(view.ringSurfaces().front().id));
    EXPECT_EQ(desk.gpu().liveTargets(), live);

    view.hide();
    EXPECT_TRUE(view.ringSurfaces().empty());
    EXPECT_EQ(desk.gpu().liveTargets(), live - 3);
}

TEST_F(GpuEffectSampleViewTest, EqualValuesRequestNothingAndARemovedViewShowsNoMoreFrames) {
    const double start = now();
    view.configure(WakeEffect::eclipse, 0.4, start, 30, 60);
    view.show();
    const int requested = view.framesRequested();
    view.configure(WakeEffect::eclipse, 0.40001, start, 30.05, 60);
    EXPECT_EQ(view.framesRequested(), requested);
    view.configure(WakeEffect::eclipse, 0.4, start, 30, 20); // a maximum below 24 counts as 24
    view.configure(WakeEffect::eclipse, 0.4, start, 30, 24);
    EXPECT_EQ(view.framesRequested(), requested + 1);

    view.hide();
    EXPECT_TRUE(view.isStopped());
    const int shown = view.framesShown();
    view.requestFrame(now());
    EXPECT_EQ(view.framesShown(), shown);
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace gpu_effect_sample_view_test {

// The host: a still, the GPU view or the timeline canvas, as the sample's values say.
class EffectSampleViewTest : public GpuEffectSampleViewTest {
protected:
    EffectSample running(WakeEffect effect, double startedAt) {
        EffectSample s;
        s.effect = effect;
        s.startedAt = startedAt;
        s.hostScreenMaxFPS = 60;
        return s;
    }
    void SetUp() override {
        GpuEffectSampleViewTest::SetUp();
        owned = std::make_unique<EffectSampleView>(&gpu); // after the device is up: the renderer is made once
    }
    std::unique_ptr<EffectSampleView> owned;
    EffectSampleView& host() { return *owned; }
};

TEST_F(EffectSampleViewTest, ChoosesItsContentAndReplacesTheGpuViewWhenTheRateChanges) {
    host().resize(320, 200);
    host().show();
    EffectSample s = running(WakeEffect::snap, now());
    host().setSample(s);
    ASSERT_EQ(host().content(), EffectSample::Content::gpuView);
    GpuEffectSampleView* first = host().gpuView();
    ASSERT_NE(first, nullptr);
    host().setSample(s);
    EXPECT_EQ(host().gpuView(), first);
    s.frameRate = -1; // the screen's full rate
    host().setSample(s);
    EXPECT_NE(host().gpuView(), nullptr);
    EXPECT_DOUBLE_EQ(host().targetFPS(), 60);

    for (WakeEffect effect : {WakeEffect::instant, WakeEffect::fade}) {
        host().setSample(running(effect, now()));
        EXPECT_EQ(host().content(), EffectSample::Content::canvas);
        EXPECT_EQ(host().gpuView(), nullptr);
    }
    s.paused = true;
    s.frozenAt = 0.3;
    host().setSample(s);
    EXPECT_EQ(host().content(), EffectSample::Content::frozenStill);
}

TEST_F(EffectSampleViewTest, TheLitWindowIsTheSameOnTheCanvasAndTheGpuViewInTheBlack) {
    host().resize(320, 200);
    host().show();
    const double g = EffectSample::scaledLength(WakeEffect::snap, 0.4);
    EffectSample still = running(WakeEffect::snap, now());
    still.frozenAt = 0.7 + g + 0.5;
    host().setSample(still);
    const QImage canvas = host().grab().toImage();
    host().setSample(running(WakeEffect::snap, now() - (0.7 + g + 0.5)));
    ASSERT_NE(host().gpuView(), nullptr);
    const QImage onGpu = host().gpuView()->grab().toImage();
    // Near the lit window's top-left corner its picture does not move with time.
    const QPoint lit(int(0.615 * 320) + 5, int(0.135 * 200) + 5);
    const QRgb a = canvas.pixel(lit), b = onGpu.pixel(lit);
    EXPECT_NEAR(qRed(a), qRed(b), 2);
    EXPECT_NEAR(qGreen(a), qGreen(b), 2);
    EXPECT_NEAR(qBlue(a), qBlue(b), 2);
    EXPECT_TRUE(blackAt(canvas, 0.3, 0.4));
    EXPECT_TRUE(blackAt(onGpu, 0.3, 0.4));
}

} // namespace
} // anonymous namespace
} // namespace nokto
