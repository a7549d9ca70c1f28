#include "effects/view/EffectSampleView.h"
#include "effects/view/GpuEffectSampleView.h"

#include "views/ThreadedTestLoop.h"

#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimGpuDevice.h"
#include "common/Log.h"
#include "effects/ProgramGpuEffects.h"

#include <QApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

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
    // Frames render on the view's own thread, which the simulated desktop runs on its loop; what they hand
    // back shows then too.
    void render() { desk.runLoop().runUntilIdle(); }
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
    const std::size_t framesBefore = desk.gpu().frames().size();
    view.show();
    render();
    ASSERT_GT(desk.gpu().frames().size(), framesBefore); // a GPU frame of the going-dark phase
    EXPECT_TRUE(desk.gpu().frames().back().onWorker);

    view.configure(WakeEffect::snap, 0.4, now() - 0.7 - 1.25 - 0.5, 30, 60);
    render();
    const QImage black = view.grab().toImage();
    EXPECT_TRUE(blackAt(black, 0.3, 0.4));
    EXPECT_FALSE(blackAt(black, 0.7, 0.3)); // the lit window
    // The lead-in shows the desktop.
    view.configure(WakeEffect::snap, 0.4, now() - 0.1, 30, 60);
    render();
    EXPECT_FALSE(blackAt(view.grab().toImage(), 0.3, 0.4));
}

TEST_F(GpuEffectSampleViewTest, GoingDarkFramesTakeTheViewsOwnRingInTurnAndStoppingLetsItGo) {
    view.configure(WakeEffect::snap, 0.4, now() - 1.2, 30, 60); // inside the going-dark phase
    view.show();
    render();
    ASSERT_EQ(view.ringSurfaces().size(), 3u);
    const std::size_t live = desk.gpu().liveTargets();
    for (int i = 0; i < 3; ++i) {
        view.requestFrame(now());
        render();
    }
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
    render();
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

    // A frame asked for before the view went is not shown, nor is one asked for afterwards.
    render();
    const int shown = view.framesShown();
    view.requestFrame(now());
    view.hide();
    EXPECT_TRUE(view.isStopped());
    view.requestFrame(now());
    render();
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
    render();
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

namespace nokto {
namespace {
namespace gpu_effect_sample_view_test {

// The simulated drawing device behind a gate: the wait for a frame can be made to hang until the test opens
// the gate, as a stuck driver's does. Frames finish only by being waited for.
double wallNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

class GatedGpuDevice final : public GpuDevice {
public:
    explicit GatedGpuDevice(SimGpuDevice& inner) : m_inner(inner) { m_inner.holdCompletions(true); }

    void holdNextWait() {
        std::lock_guard hold(m_lock);
        m_holdNext = true;
    }
    // Blocks until a thread is held in its wait.
    void awaitHeld() {
        std::unique_lock hold(m_lock);
        m_changed.wait(hold, [this] { return m_held; });
    }
    void open() {
        {
            std::lock_guard hold(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

    std::optional<GpuCompletion> wait(GpuFrameId frame, std::optional<Seconds>) override {
        {
            std::unique_lock hold(m_lock);
            if (std::exchange(m_holdNext, false)) {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(hold, [this] { return m_open; });
            }
        }
        m_inner.complete(frame);
        return GpuCompletion{true, 2};
    }

    std::optional<std::string> start() override { return m_inner.start(); }
    void stop() override { m_inner.stop(); }
    std::string name() const override { return m_inner.name(); }
    std::variant<GpuProgramId, std::string> compileProgram(const GpuProgramSource& source) override {
        return m_inner.compileProgram(source);
    }
    std::optional<GpuTextureId> makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) override {
        return m_inner.makeTexture(width, height, rgba);
    }
    std::optional<GpuSurface> makeRenderTarget(int width, int height) override {
        return m_inner.makeRenderTarget(width, height);
    }
    void releaseRenderTarget(GpuTargetId target) override { m_inner.releaseRenderTarget(target); }
    std::optional<GpuFrameId> submit(const GpuFrame& frame, std::function<void(GpuCompletion)> completed) override {
        return m_inner.submit(frame, std::move(completed));
    }
    std::optional<Image> readBack(GpuTargetId target) override { return m_inner.readBack(target); }
    bool attachThread(WorkerThread& thread) override { return m_inner.attachThread(thread); }
    void detachThread() override { m_inner.detachThread(); }

private:
    SimGpuDevice& m_inner;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_holdNext = false;
    bool m_held = false;
    bool m_open = false;
};

// The GPU sample view on real threads, over a device that holds the first frame's wait until the test lets
// it go. The main thread is the test's: whatever it does while the frame is held, it does without waiting.
class GpuSampleOnAHeldDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }
    void SetUp() override {
        sim.setAvailable(true);
        gpu.startAhead();
        loop.runUntil([this] { return !gpu.isStarting(); });
        ASSERT_TRUE(gpu.runs());
        view = std::make_unique<GpuEffectSampleView>(gpu);
        view->resize(320, 200);
        // Halfway through going dark, so the first frame asks for the GPU.
        const double g = EffectSample::scaledLength(WakeEffect::snap, 0.4);
        view->configure(WakeEffect::snap, 0.4, wallNow() - 0.7 - g / 2, 30, 60);
    }
    void TearDown() override {
        gate.open();
        view.reset();
        loop.runUntil([this] { return loop.liveWorkers() == 0; });
    }
    void showWithTheFirstFrameHeld() {
        gate.holdNextWait();
        view->show(); // asks for the first frame
        gate.awaitHeld();
    }
    void awaitFramesShown(int count) {
        loop.runUntil([&] { return view->framesShown() >= count; });
    }

    viewtest::ThreadedTestLoop loop;
    SimGpuDevice sim{loop};
    GatedGpuDevice gate{sim};
    ProgramGpuEffects gpu{gate, loop, loop};
    std::unique_ptr<GpuEffectSampleView> view;
};

TEST_F(GpuSampleOnAHeldDeviceTest, TheWindowAnswersWhileAFrameIsHeldAndFramesDueMeanwhileAreDropped) {
    const std::size_t submitted = sim.frames().size();
    showWithTheFirstFrameHeld();
    ASSERT_EQ(sim.frames().size(), submitted + 1);
    EXPECT_TRUE(sim.frames().back().onWorker);

    // The main thread goes on: frames come due, the view is painted, its event loop runs.
    for (int i = 0; i < 3; ++i)
        view->requestFrame(wallNow());
    EXPECT_EQ(view->framesDropped(), 3);
    bool answered = false;
    QMetaObject::invokeMethod(view.get(), [&answered] { answered = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(view->grab().isNull());
    EXPECT_EQ(view->framesShown(), 0);
    EXPECT_EQ(sim.frames().size(), submitted + 1); // nothing queued behind the held frame

    gate.open();
    awaitFramesShown(1);
    // The foreground bitmap is made once for a size and reused for the frames that follow.
    for (int shown = 2; shown <= 4; ++shown) {
        view->requestFrame(wallNow());
        awaitFramesShown(shown);
    }
    EXPECT_EQ(view->foregroundBitmapsMade(), 1);
    view->resize(400, 250); // asks for a frame of the new size
    awaitFramesShown(5);
    view->requestFrame(wallNow());
    awaitFramesShown(6);
    EXPECT_EQ(view->foregroundBitmapsMade(), 2);
}

TEST_F(GpuSampleOnAHeldDeviceTest, ClosingWhileTheDeviceHoldsAFrameNeitherWaitsNorShowsItLater) {
    const std::size_t targets = sim.liveTargets();
    showWithTheFirstFrameHeld();
    EXPECT_EQ(sim.attachedThreads(), 1u);
    view.reset(); // returns although the render thread is still held
    EXPECT_EQ(loop.liveWorkers(), 1);

    // Once the device lets go, the thread lets go of its ring and its context and ends; its frame goes
    // nowhere.
    gate.open();
    loop.runUntil([this] { return loop.liveWorkers() == 0; });
    EXPECT_EQ(sim.attachedThreads(), 0u);
    EXPECT_EQ(sim.liveTargets(), targets);
}

} // namespace gpu_effect_sample_view_test
} // namespace
} // namespace nokto
