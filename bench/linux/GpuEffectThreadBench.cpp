#include "backends/linux/QtRunLoop.h"
#include "backends/linux/EglGpuDevice.h"
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimScreens.h"
#include "effects/FXView.h"
#include "effects/ProgramGpuEffects.h"
#include "platform/WorkerThread.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <time.h>

namespace nokto {
namespace {
namespace gpu_effect_thread_bench {

// A worker that is no thread: its work runs on the main run loop, as the effect view's GPU frames did before
// they had a thread of their own.
class MainLoopWorker final : public WorkerThread {
public:
    explicit MainLoopWorker(QtRunLoop& loop) : m_loop(loop) {}
    const std::string& label() const override { return m_label; }
    void post(std::function<void()> work) override { m_loop.post(guarded(std::move(work))); }
    void postAfter(Seconds delay, std::function<void()> work) override {
        m_loop.postAfter(delay, guarded(std::move(work)));
    }
    std::unique_ptr<FrameSource> makeFrameSource(double fps) override { return m_loop.makeFrameSource(fps); }
    void stop(std::function<void()> last) override {
        if (!*m_accepting)
            return;
        *m_accepting = false;
        if (last)
            m_loop.post(std::move(last));
    }
    bool isCurrent() const override { return m_loop.isMainThread(); }

private:
    std::function<void()> guarded(std::function<void()> work) {
        return [accepting = m_accepting, work = std::move(work)] {
            if (*accepting)
                work();
        };
    }
    QtRunLoop& m_loop;
    std::string m_label = "main";
    std::shared_ptr<bool> m_accepting = std::make_shared<bool>(true);
};

// The main run loop, with the effect thread either its own thread or folded onto the main loop.
class BenchLoop final : public RunLoop {
public:
    BenchLoop(QtRunLoop& loop, bool ownThread) : m_loop(loop), m_ownThread(ownThread) {}
    void post(std::function<void()> work) override { m_loop.post(std::move(work)); }
    void postAfter(Seconds delay, std::function<void()> work) override { m_loop.postAfter(delay, std::move(work)); }
    std::unique_ptr<Timer> makeTimer(Seconds interval, TimerRepeat repeat, Seconds tolerance,
                                     std::function<void()> onFire) override {
        return m_loop.makeTimer(interval, repeat, tolerance, std::move(onFire));
    }
    std::unique_ptr<TaskQueue> makeQueue(const std::string& label) override { return m_loop.makeQueue(label); }
    std::unique_ptr<FrameSource> makeFrameSource(double fps) override { return m_loop.makeFrameSource(fps); }
    std::unique_ptr<WorkerThread> makeWorkerThread(const std::string& label) override {
        if (m_ownThread)
            return m_loop.makeWorkerThread(label);
        return std::make_unique<MainLoopWorker>(m_loop);
    }
    bool isMainThread() const override { return m_loop.isMainThread(); }

private:
    QtRunLoop& m_loop;
    bool m_ownThread;
};

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The main thread's own time per GPU frame of a going-dark snap over a 1920 x 1080 screen at 60 Hz, with
// the frames on the effect thread (argument 1) or on the main thread as before (argument 0). Showing a frame
// is left out (the panel's window needs an X display), so the figure is pacing, encoding and completion
// handling. "ofFrame60Hz" is its share of a 60 Hz frame (16.7 ms).
void BM_GpuEffectMainThreadPerFrame(benchmark::State& state) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "nokto_bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QtRunLoop qtLoop;
    BenchLoop loop(qtLoop, state.range(0) == 1);
    EglGpuDevice device(qtLoop);
    device.acceptSoftwareRenderer();
    ProgramGpuEffects gpu(device, qtLoop, qtLoop);
    gpu.startAhead();
    while (gpu.isStarting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!gpu.shared()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    SimScreens screens(loop);
    SimDefaults defaults(loop);
    const ScreenInfo screen{.displayNumber = 1, .frame = {0, 0, 1920, 1080}, .scale = 1, .refreshRate = 60};
    OverlayEffectRequest request;
    request.bounds = {0, 0, 1920, 1080};
    request.effect = WakeEffect::snap;
    request.phase = EffectPhase::dark;
    request.duration = 1.0;
    request.wakePoint = {960, 540};
    request.scale = 1;
    request.targetScreen = screen;
    double cpu = 0;
    int frames = 0;
    for (auto _ : state) {
        FXView view(FXView::Services{loop, qtLoop, screens, defaults, &gpu}, request);
        view.setOutput({[](const Image&) {}, {}, [](const GpuSurface&) { return true; }, {}});
        bool done = false;
        const double begin = threadCpuSeconds();
        view.run([&] { done = true; }, qtLoop.uptime());
        view.startDisplayLink(qtLoop.uptime());
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cpu += threadCpuSeconds() - begin;
        frames += view.framesCount();
    }
    if (frames > 0) {
        const double perFrame = cpu / frames;
        state.counters["mainMsPerFrame"] = perFrame * 1000;
        state.counters["ofFrame60Hz"] = perFrame / (1.0 / 60);
        state.counters["frames"] = double(frames) / double(state.iterations());
    }
}

BENCHMARK(BM_GpuEffectMainThreadPerFrame)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // anonymous namespace
} // namespace nokto
