#include "effects/Canvas.h"
#include "effects/EffectDraw.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace effect_draw_bench {

// One frame of an effect as the effect view draws it: clear the bitmap, draw at mid-progress. The
// "ofFrame60Hz" counter is the share of a 60 Hz frame (16.7 ms) one frame takes; above 1 it misses it.
// 1024 x 576 is the bitmap the effect view really draws into on a 16:9 screen.
void BM_EffectFrame(benchmark::State& state) {
    const WakeEffect effect = allWakeEffects[std::size_t(state.range(0))];
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    const EffectDraw::Scene scene(width, height);
    Image image(width, height, 0);
    double time = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Canvas canvas(image);
        canvas.clear();
        EffectDraw::draw(canvas, effect, EffectDraw::Phase::dark, width, height, scene, 0.5,
                         {width * 0.5, height * 0.5}, time);
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
        time += 1.0 / 60;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    state.SetLabel(std::string(rawValue(effect)));
    if (state.iterations() > 0)
        state.counters["ofFrame60Hz"] = elapsed.count() / double(state.iterations()) / (1.0 / 60);
}

void frameSizes(benchmark::internal::Benchmark* b) {
    for (int effect = 0; effect < int(allWakeEffects.size()); ++effect) {
        b->Args({effect, 1024, 576});
        b->Args({effect, 1920, 1080});
        b->Args({effect, 3840, 2160});
    }
}

BENCHMARK(BM_EffectFrame)->Apply(frameSizes)->Unit(benchmark::kMillisecond);

} // namespace
} // anonymous namespace
} // namespace nokto
