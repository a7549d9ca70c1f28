#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "video/VideoDetection.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace video_crops_bench {

// The lit video parts the pointer's hit test reads, with a kept player and 20 always-lit windows that each
// hold a found video, reported as a fraction of a 60 Hz frame ("frameFraction").
void BM_KeptWindowStaysLit(benchmark::State& state) {
    SimDesktop desk;
    desk.addScreen({0, 0, 1920, 1080});
    auto program = composeProgram(desk.platform());
    Controller& c = program->controller();
    LightingState& L = c.lighting;
    for (int i = 0; i < 21; ++i) {
        const WindowRect bounds{20.0 + i * 60, 40.0 + i * 30, 640, 400};
        const WindowInfo w{std::uint32_t(1000 + i), 100 + i, "App" + std::to_string(i), bounds, 0};
        const VideoFinder::Found found{{bounds.x + 20, bounds.y + 60, 480, 270}, bounds, "", VideoFinder::Step::video,
                                       std::nullopt, {}};
        if (i == 0) {
            L.kept = w;
            L.keptReason = "media (video power assertion)";
            L.video = found;
        } else {
            L.alwaysLitNow.push_back(w);
            L.extraVideos[w.id] = found;
        }
    }
    std::size_t parts = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto lit = c.videoDetection().litVideoRects();
        parts = lit.size();
        benchmark::DoNotOptimize(parts);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frameFraction"] = seconds / static_cast<double>(state.iterations()) / (1.0 / 60);
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_KeptWindowStaysLit);

} // namespace
} // anonymous namespace
} // namespace nokto
