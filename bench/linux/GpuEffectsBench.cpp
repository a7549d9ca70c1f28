#include "backends/linux/EglGpuDevice.h"
#include "backends/linux/QtRunLoop.h"
#include "effects/Canvas.h"
#include "effects/EffectSample.h"
#include "effects/FXGPU.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace nokto {
namespace {
namespace gpu_effects_bench {

// The GPU renderer on this machine's OpenGL (llvmpipe without a GPU), made once for every benchmark.
struct BenchGpu {
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QtRunLoop> loop;
    std::unique_ptr<EglGpuDevice> device;
    std::unique_ptr<FXGPU> gpu;

    BenchGpu() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "nokto_bench";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        loop = std::make_unique<QtRunLoop>();
        device = std::make_unique<EglGpuDevice>(*loop);
        device->acceptSoftwareRenderer();
        gpu = FXGPU::create(*device, *loop);
    }
};

BenchGpu& benchGpu() {
    static BenchGpu shared;
    return shared;
}

constexpr FXGPUKind kinds[] = {FXGPUKind::fade, FXGPUKind::dissolve, FXGPUKind::snap, FXGPUKind::melt,
                               FXGPUKind::tv,   FXGPUKind::burn,     FXGPUKind::eclipse, FXGPUKind::blackhole};

// One GPU frame of the effect view, from encoding to completion, at mid-progress. "ofFrame60Hz" is the share
// of a 60 Hz frame (16.7 ms) it takes. 1920 x 1080 is a full-HD screen at scale 1; 2731 x 1536 is what the
// pixel budget (4,194,304) allows for a 3840 x 2160 screen, and for full HD at scale 2.
void BM_GpuEffectFrame(benchmark::State& state) {
    FXGPU* gpu = benchGpu().gpu.get();
    if (!gpu) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const FXGPUKind kind = kinds[std::size_t(state.range(0))];
    const int width = int(state.range(1)), height = int(state.range(2));
    const GpuRing ring = gpu->takeSurfaces(width, height);
    FXGPUFrameParams params;
    params.kind = kind;
    params.progress = 0.5;
    params.duration = 1;
    params.wake = {width * 0.5, height * 0.5};
    std::size_t next = 0;
    // The driver builds its code for a program and target on first use; that is not a frame's cost.
    if (const std::optional<GpuFrameId> warm = gpu->encode(params, ring[2], {}))
        gpu->wait(*warm, std::nullopt);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        params.elapsed += 1.0 / 60;
        const std::optional<GpuFrameId> frame = gpu->encode(params, ring[next], {});
        next = (next + 1) % ring.size();
        if (frame)
            gpu->wait(*frame, std::nullopt);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    gpu->returnSurfaces(ring, false);
    if (state.iterations() > 0)
        state.counters["ofFrame60Hz"] = elapsed.count() / double(state.iterations()) / (1.0 / 60);
}

void gpuFrameSizes(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < int(std::size(kinds)); ++kind) {
        b->Args({kind, 1920, 1080});
        b->Args({kind, 2731, 1536});
    }
}

BENCHMARK(BM_GpuEffectFrame)->Apply(gpuFrameSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One whole frame of the effect sample in the going-dark phase (desktop, GPU picture at 480 pixels, lit
// window and pointer) on a 320 x 200 point canvas at scale 2. "ofFrame30fps" is its share of 33 ms.
void BM_EffectSampleFrame(benchmark::State& state) {
    FXGPU* gpu = benchGpu().gpu.get();
    Image image(640, 400, 0);
    double time = 0.7 + 0.5;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Canvas canvas(image);
        canvas.clear();
        canvas.scaleBy(2);
        EffectSample::drawFrame(canvas, WakeEffect::snap, 320, 200, time, 0.4, gpu);
        benchmark::DoNotOptimize(image.pixels.data());
        time += 1.0 / 30;
        if (time > 0.7 + 1.2)
            time = 0.7 + 0.1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    if (state.iterations() > 0)
        state.counters["ofFrame30fps"] = elapsed.count() / double(state.iterations()) / (1.0 / 30);
}

BENCHMARK(BM_EffectSampleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // anonymous namespace
} // namespace nokto
