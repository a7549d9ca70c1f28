#include "effects/FXView.h"

#include "backends/linux/EglGpuDevice.h"
#include "backends/linux/QtRunLoop.h"
#include "effects/ProgramGpuEffects.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nokto {
namespace {
namespace fx_view_thread_test {

class OneScreen final : public Screens {
public:
    std::vector<ScreenInfo> screens() const override { return {}; }
    std::optional<bool> displaysAsleep() const override { return false; }
    SubscriptionId onScreensChanged(std::function<void()>) override { return 0; }
    void unsubscribe(SubscriptionId) override {}
};

class NoDefaults final : public Defaults {
public:
    Value value(const std::string&) const override { return Value(); }
    void set(const std::string&, const Value&) override {}
    void remove(const std::string&) override {}
    std::vector<std::string> keys() const override { return {}; }
    SubscriptionId onChange(std::function<void()>) override { return {}; }
    void unsubscribe(SubscriptionId) override {}
};

// The run loop's clock, moved ahead on demand: the effects here last far longer than any test waits, and a test
// ends one by moving the clock past its end once it has seen what it waits for, so a slow machine shows fewer
// frames per second but never fewer frames before the end.
class ClockMovedAhead final : public Clock {
public:
    explicit ClockMovedAhead(const Clock& clock) : m_clock(clock) {}
    Seconds uptime() const override { return m_clock.uptime() + m_ahead; }
    WallTime now() const override { return m_clock.now() + m_ahead; }
    void moveAhead(Seconds seconds) { m_ahead = m_ahead + seconds; }

private:
    const Clock& m_clock;
    std::atomic<Seconds> m_ahead = 0;
};

// The effect view's GPU frames on real threads: the effect thread paces, encodes and shows them through a
// drawing context of its own (llvmpipe without a display), while the main thread's run loop gets only what
// is its own: the pictures, the completion and the ring's return.
class FXViewThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "nokto_linux_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    void SetUp() override {
        device.acceptSoftwareRenderer();
        // The renderer starts on a thread of its own and is handed to this one.
        gpu.startAhead();
        ASSERT_TRUE(waitUntil([this] { return !gpu.isStarting(); }));
        ASSERT_TRUE(gpu.shared());
    }

    std::unique_ptr<FXView> make() {
        OverlayEffectRequest request;
        request.bounds = {0, 0, 320, 200};
        request.effect = WakeEffect::snap;
        request.phase = EffectPhase::dark;
        request.duration = effectSeconds;
        request.wakePoint = {160, 100};
        request.scale = 1;
        request.targetScreen = ScreenInfo{.displayNumber = 1, .frame = {0, 0, 320, 200}, .scale = 1, .refreshRate = 60};
        auto view = std::make_unique<FXView>(FXView::Services{loop, clock, screens, defaults, &gpu}, request);
        const std::thread::id main = std::this_thread::get_id();
        view->setOutput({[this](const Image&) { ++pictures; }, {},
                         [this, main](const GpuSurface&) {
                             offMain = offMain && std::this_thread::get_id() != main;
                             ++shownInWindow;
                             return true;
                         },
                         {}});
        return view;
    }

    bool waitUntil(const std::function<bool()>& condition) {
        QElapsedTimer waited;
        waited.start();
        // Only a guard against a hang: every wait ends on what it waits for.
        while (!condition() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }

    std::size_t pooledRings() { return gpu.shared()->pool().ringsOf("320x200"); }

    static constexpr Seconds effectSeconds = 600;

    QtRunLoop loop;
    ClockMovedAhead clock{loop};
    EglGpuDevice device{loop};
    ProgramGpuEffects gpu{device, loop, loop};
    OneScreen screens;
    NoDefaults defaults;
    int pictures = 0;
    std::atomic<int> shownInWindow = 0;
    std::atomic<bool> offMain = true;
};

TEST_F(FXViewThreadTest, FramesAreShownOnTheEffectThreadAndTheRunCompletesOnTheMainThread) {
    auto view = make();
    ASSERT_TRUE(view->drawsOnGpu());
    int completions = 0;
    bool completedOnMain = false;
    view->run([&] { completedOnMain = ++completions == 1 && loop.isMainThread(); }, clock.uptime());
    view->startDisplayLink(clock.uptime());
    ASSERT_TRUE(waitUntil([&] { return shownInWindow >= 5; }));
    EXPECT_EQ(completions, 0);
    clock.moveAhead(effectSeconds);
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_TRUE(completedOnMain);
    EXPECT_TRUE(offMain);
    EXPECT_EQ(pictures, 1); // the first, clear picture needs no GPU
    view.reset();
    EXPECT_EQ(pooledRings(), 1u);
    EXPECT_EQ(device.contextCount(), 1u);
}

TEST_F(FXViewThreadTest, AStopFromTheMainThreadWhileTheThreadEncodesShowsNothingMoreAndReturnsTheRingOnce) {
    auto view = make();
    int completions = 0;
    view->run([&] { ++completions; }, clock.uptime());
    view->startDisplayLink(clock.uptime());
    ASSERT_TRUE(waitUntil([&] { return shownInWindow >= 3; }));
    view->stop();
    const int shownAtStop = shownInWindow;
    EXPECT_EQ(pictures, 2); // the resting picture
    // The thread ends at once and lets its frames finish; the ring then comes back.
    ASSERT_TRUE(waitUntil([&] { return view->surfacesReturned() && pooledRings() == 1; }));
    EXPECT_EQ(device.contextCount(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownInWindow.load(), shownAtStop);
    EXPECT_EQ(pictures, 2);
    EXPECT_EQ(completions, 0);
    view.reset();
    EXPECT_EQ(pooledRings(), 1u);
}

} // namespace
} // anonymous namespace
} // namespace nokto
