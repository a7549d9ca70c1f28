#include "backends/linux/EglGpuDevice.h"

#include "backends/linux/QtRunLoop.h"
#include "common/Log.h"
#include "effects/Canvas.h"
#include "effects/EffectDraw.h"
#include "effects/FXGPU.h"
#include "effects/FXGPUNoise.h"
#include "effects/ProgramGpuEffects.h"
#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace nokto {
namespace {
namespace egl_gpu_device_test {

void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nokto_linux_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The renderer on the real OpenGL device through a surfaceless EGL context (llvmpipe without a GPU): the
// programs compile, every kind renders, and frames read back as the effects promise.
class EglGpuDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("nokto-egl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        LogFile::configure(folder.string());
        device = std::make_unique<EglGpuDevice>(loop);
        device->acceptSoftwareRenderer();
        gpu = FXGPU::create(*device, loop);
        ASSERT_TRUE(gpu) << readAll(LogFile::logPath());
    }
    void TearDown() override {
        gpu.reset();
        device.reset();
        LogFile::configure("");
        std::filesystem::remove_all(folder);
    }

    Image render(FXGPUKind kind, bool dark, double progress, int w = 160, int h = 100) {
        FXGPUFrameParams p;
        p.kind = kind;
        p.dark = dark;
        p.progress = progress;
        p.elapsed = 0.3;
        p.duration = 1;
        p.wake = {w * 0.36, h * 0.6};
        std::optional<Image> image = gpu->renderImage(p, w, h);
        EXPECT_TRUE(image);
        return image.value_or(Image());
    }

    static bool every(const Image& image, std::uint32_t value) {
        return !image.pixels.empty() &&
               std::all_of(image.pixels.begin(), image.pixels.end(), [&](std::uint32_t p) { return p == value; });
    }

    std::filesystem::path folder;
    QtRunLoop loop;
    std::unique_ptr<EglGpuDevice> device;
    std::unique_ptr<FXGPU> gpu;
};

constexpr FXGPUKind allKinds[] = {FXGPUKind::snap, FXGPUKind::burn,     FXGPUKind::melt,
                                  FXGPUKind::eclipse, FXGPUKind::fade, FXGPUKind::dissolve,
                                  FXGPUKind::tv,   FXGPUKind::blackhole, FXGPUKind::ink};

TEST_F(EglGpuDeviceTest, ReadyLineNamesTheRenderer) {
    const std::string log = readAll(LogFile::logPath());
    EXPECT_NE(log.find("FXGPU: ready on " + gpu->deviceName() + " in "), std::string::npos) << log;
    EXPECT_FALSE(gpu->deviceName().empty());
}

TEST_F(EglGpuDeviceTest, EveryKindEndsBlackGoingDarkAndClearWaking) {
    for (FXGPUKind kind : allKinds) {
        EXPECT_TRUE(every(render(kind, true, 1), 0xFF000000u)) << "dark " << int(kind);
        EXPECT_TRUE(every(render(kind, false, 1), 0u)) << "light " << int(kind);
        // Half-way, the picture is partly hidden, never nothing at all for the effects that sweep.
        const Image middle = render(kind, true, 0.6);
        EXPECT_FALSE(every(middle, 0u)) << "middle " << int(kind);
    }
}

TEST_F(EglGpuDeviceTest, FadeMatchesThePlainDrawing) {
    for (double progress : {0.25, 0.5, 0.8}) {
        const Image gpuFrame = render(FXGPUKind::fade, true, progress, 8, 8);
        Image cpuFrame(8, 8, 0);
        Canvas canvas(cpuFrame);
        EffectDraw::draw(canvas, WakeEffect::fade, EffectDraw::Phase::dark, 8, 8, EffectDraw::Scene(8, 8), progress,
                         {4, 4}, 0);
        const int gpuAlpha = int(gpuFrame.pixel(3, 3) >> 24), cpuAlpha = int(cpuFrame.pixel(3, 3) >> 24);
        EXPECT_NEAR(gpuAlpha, cpuAlpha, 1) << progress;
        EXPECT_EQ(gpuFrame.pixel(3, 3) & 0xFFFFFFu, 0u);
    }
    EXPECT_EQ(render(FXGPUKind::fade, true, 0.5, 4, 4).pixel(0, 0) >> 24, 64u); // alpha 0.25
}

TEST_F(EglGpuDeviceTest, TheKeptRectangleStaysClear) {
    FXGPUFrameParams p;
    p.kind = FXGPUKind::snap;
    p.progress = 1;
    p.keepRect = {10, 20, 30, 40};
    const std::optional<Image> image = gpu->renderImage(p, 64, 64);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(15, 25), 0u);
    EXPECT_EQ(image->pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(image->pixel(45, 25), 0xFF000000u);
}

TEST_F(EglGpuDeviceTest, TheNoiseTextureReadsBackAsTheLatticeReference) {
    // A pass that copies each texel of the renderer's noise texture into a target of its size.
    const GpuProgramSource copy{
        "#version 330 core\nvoid main() { vec2 c = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));"
        " gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0); }\n",
        "#version 330 core\nuniform sampler2D noiseTex; out vec4 colour;"
        " void main() { colour = texelFetch(noiseTex, ivec2(gl_FragCoord.xy), 0); }\n"};
    auto program = device->compileProgram(copy);
    ASSERT_TRUE(std::holds_alternative<GpuProgramId>(program)) << std::get<std::string>(program);
    const std::optional<GpuSurface> target = device->makeRenderTarget(256, 256);
    ASSERT_TRUE(target);
    GpuFrame frame;
    frame.target = target->id;
    GpuDraw draw;
    draw.program = std::get<GpuProgramId>(program);
    draw.texture = gpu->noiseTexture();
    frame.draws.push_back(draw);
    const std::optional<GpuFrameId> id = device->submit(frame, {});
    ASSERT_TRUE(id);
    ASSERT_TRUE(device->wait(*id, std::nullopt));
    const std::optional<Image> image = device->readBack(target->id);
    ASSERT_TRUE(image);

    const std::vector<std::uint8_t> reference = fxnoise::textureBytes();
    std::size_t mismatches = 0;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const std::uint32_t p = image->pixel(c, r);
            const std::uint8_t* want = &reference[(std::size_t(r) * 256 + std::size_t(c)) * 4];
            const std::uint8_t got[4] = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)};
            if (!std::equal(got, got + 4, want))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(EglGpuDeviceTest, SubmittedFramesCompleteOnTheRunLoopWithTheirGpuTime) {
    const GpuRing ring = gpu->takeSurfaces(320, 200);
    ASSERT_EQ(ring.size(), 3u);
    FXGPUFrameParams p;
    p.kind = FXGPUKind::snap;
    p.progress = 0.5;
    std::optional<GpuCompletion> outcome;
    ASSERT_TRUE(gpu->encode(p, ring[0], [&](GpuCompletion c) { outcome = c; }));
    // The device polls its fences from the run loop; the frame ends in the device's own time.
    QElapsedTimer waited;
    waited.start();
    while (!outcome && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->completed);
    EXPECT_GE(outcome->gpuMilliseconds, 0.0);
    gpu->returnSurfaces(ring, false);
}

// Runs `work` on the worker thread and waits for what it returns.
template <typename Work>
auto onThread(WorkerThread& thread, Work work) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    thread.post([&task] { task(); });
    return result.get();
}

// Two effect threads draw at once, each through a context of its own in the renderer's share group: the
// programs compiled once on the main thread and the noise texture serve both, and each thread's frames
// complete on that thread. The frames equal the main thread's, and a thread that lets go leaves no context.
TEST_F(EglGpuDeviceTest, TwoEffectThreadsShareTheProgramsCompiledOnce) {
    FXGPUFrameParams p;
    p.kind = FXGPUKind::snap;
    p.dark = true;
    p.progress = 0.6;
    p.elapsed = 0.3;
    p.duration = 1;
    p.wake = {50, 40};
    const std::optional<Image> reference = gpu->renderImage(p, 120, 90);
    ASSERT_TRUE(reference);

    struct Panel {
        std::unique_ptr<WorkerThread> thread;
        GpuSurface surface;
        std::future<std::optional<Image>> frame;
    };
    std::vector<Panel> panels(2);
    for (Panel& panel : panels) {
        panel.thread = loop.makeWorkerThread("umbrafold.fx");
        panel.surface = gpu->makeSurface(120, 90).value();
    }
    for (Panel& panel : panels) {
        WorkerThread& thread = *panel.thread;
        const GpuSurface surface = panel.surface;
        panel.frame = std::async(std::launch::async, [&thread, surface, this, p] {
            return onThread(thread, [&thread, surface, this, p]() -> std::optional<Image> {
                if (!device->attachThread(thread))
                    return std::nullopt;
                bool completedHere = false;
                const std::optional<GpuFrameId> frame =
                    gpu->encode(p, surface, [&](GpuCompletion) { completedHere = thread.isCurrent(); });
                std::optional<Image> image;
                if (frame && gpu->wait(*frame, std::nullopt) && completedHere)
                    image = gpu->readBack(surface);
                device->detachThread();
                return image;
            });
        });
    }
    for (Panel& panel : panels) {
        const std::optional<Image> image = panel.frame.get();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels, reference->pixels);
        gpu->releaseSurface(panel.surface);
    }
    EXPECT_EQ(device->contextCount(), 1u);
}

// A thread that lets go while its frames are still in flight finishes them first: each completion runs
// once, on that thread, before its context goes.
TEST_F(EglGpuDeviceTest, LettingGoFinishesTheThreadsFramesInFlight) {
    const GpuRing ring = gpu->takeSurfaces(320, 200);
    ASSERT_EQ(ring.size(), 3u);
    std::unique_ptr<WorkerThread> thread = loop.makeWorkerThread("umbrafold.fx");
    WorkerThread& worker = *thread;
    const std::vector<bool> completions = onThread(worker, [&] {
        std::vector<bool> onWorker;
        if (!device->attachThread(worker))
            return onWorker;
        FXGPUFrameParams p;
        p.kind = FXGPUKind::burn;
        p.progress = 0.5;
        for (const GpuSurface& surface : ring)
            gpu->encode(p, surface, [&](GpuCompletion c) { onWorker.push_back(c.completed && worker.isCurrent()); });
        device->detachThread();
        return onWorker;
    });
    EXPECT_EQ(completions, std::vector<bool>(3, true));
    EXPECT_EQ(device->contextCount(), 1u);
    gpu->returnSurfaces(ring, false);
}

// Started on a thread of its own and handed over, the device draws on this thread with what that thread made
// (the programs, the noise texture); stopped, it lets go of every context and starts again as new.
TEST(EglGpuDeviceHandOverTest, StartedOnAnotherThreadItDrawsHereAndStartsAgainOnceStopped) {
    ensureCoreApplication();
    QtRunLoop loop;
    EglGpuDevice device(loop);
    device.acceptSoftwareRenderer();
    FXGPUFrameParams p;
    p.kind = FXGPUKind::fade;
    p.dark = true;
    p.progress = 0.5;
    p.duration = 1;
    p.wake = {40, 30};
    std::optional<Image> first;
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<FXGPU> gpu;
        std::thread starter([&] {
            gpu = FXGPU::create(device, loop);
            device.handOver();
        });
        starter.join();
        ASSERT_TRUE(gpu) << "round " << round;
        EXPECT_EQ(device.contextCount(), 0u) << "handed over, its context belongs to no thread";
        device.takeOver();
        const std::optional<Image> image = gpu->renderImage(p, 80, 60);
        ASSERT_TRUE(image) << "round " << round;
        EXPECT_NE(image->pixels.front(), 0u) << "half dark";
        if (first)
            EXPECT_EQ(image->pixels, first->pixels);
        else
            first = image;
        EXPECT_EQ(device.contextCount(), 1u);
        gpu.reset();
        device.stop();
        EXPECT_EQ(device.contextCount(), 0u);
        EXPECT_TRUE(device.name().empty());
    }
}

// Run in a child process of its own, whose EGL finds no vendor library: the device cannot start, and the
// renderer logs why once.
TEST(EglGpuDeviceUnavailableTest, AnEmptyVendorListLogsTheUnavailableLine) {
    if (std::getenv("NOKTO_EGL_CHILD")) {
        ensureCoreApplication();
        QtRunLoop loop;
        EglGpuDevice device(loop);
        LogFile::configure(std::getenv("NOKTO_EGL_CHILD"));
        const bool made = FXGPU::create(device, loop) != nullptr;
        LogFile::writePending(std::chrono::milliseconds(500));
        std::_Exit(made ? 1 : 0);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("nokto-egl-none-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=EglGpuDeviceUnavailableTest.*";
    std::vector<std::string> env = {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/nokto-no-vendor.json",
                                    "NOKTO_EGL_CHILD=" + folder.string()};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("__EGL_VENDOR_LIBRARY_FILENAMES=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self;
    char* argv[] = {arg0.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string log = readAll((folder / "Umbrafold.log").string());
    EXPECT_NE(log.find("FXGPU: unavailable ("), std::string::npos) << log;
    EXPECT_NE(log.find("); drawn effects use the plain drawing"), std::string::npos) << log;
    std::filesystem::remove_all(folder);
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace egl_gpu_device_test {

// Where the renderer draws with the processor (Mesa's llvmpipe on a machine without a graphics card), the
// program's GPU effects do not run: the device refuses to start, the renderer logs why once, and every
// effect takes the plain drawing, which is faster there.
TEST(EglGpuDeviceSoftwareTest, ASoftwareRendererIsRefusedOnceWithItsReasonAndEffectsDrawPlainly) {
    ensureCoreApplication();
    QtRunLoop loop;
    std::string renderer;
    {
        EglGpuDevice probe(loop);
        probe.acceptSoftwareRenderer();
        ASSERT_EQ(probe.start(), std::nullopt);
        renderer = probe.name();
    }
    if (renderer.find("llvmpipe") == std::string::npos && renderer.find("softpipe") == std::string::npos)
        GTEST_SKIP() << renderer << " is a graphics card's renderer";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("nokto-egl-software-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    LogFile::configure(folder.string());
    {
        EglGpuDevice device(loop);
        ProgramGpuEffects effects(device, loop, loop);
        EXPECT_FALSE(effects.runs());
        EXPECT_FALSE(effects.runs()) << "asked again while it starts, it is not tried again";
        QElapsedTimer waited;
        waited.start();
        while (effects.isStarting() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_FALSE(effects.isStarting());
        EXPECT_FALSE(effects.runs()) << "refused, it is not tried again";
    }
    const std::string log = readAll(LogFile::logPath());
    LogFile::configure("");
    std::filesystem::remove_all(folder);
    // Without a graphics card the device says so before it loads the driver; with one whose driver falls back
    // to software it names the renderer.
    const std::string card = "FXGPU: unavailable (no graphics card; OpenGL would draw in software, where the plain "
                             "drawing is faster)";
    const std::string named = "FXGPU: unavailable (" + renderer + " draws in software, where the plain drawing is faster)";
    const std::string line = log.find(card) != std::string::npos ? card : named;
    const std::size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once";
    EXPECT_EQ(log.find("frames reach windows through shared memory"), std::string::npos) << log;
}

} // namespace
} // anonymous namespace
} // namespace nokto
