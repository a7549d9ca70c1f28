#include "video/BarDetection.h"
#include "video/LumaSample.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace nokto {
namespace {
namespace bar_trim_bench {

// The black-bar trimmer's work on a 1920 x 1080 capture: sampling it down to its 512 x 512 luma sample, and
// the bar detection on that sample, each reported as a fraction of a 16.7 ms frame ("frameFraction").
constexpr double frameSeconds = 1.0 / 60;

// A grey film picture with busy tiles, framed by flat grey bars of `bar` pixels at the top and bottom.
WindowImage capture(int bar) {
    WindowImage image;
    image.width = 1920;
    image.height = 1080;
    image.rgba.resize(std::size_t(1920) * 1080 * 4);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const bool inBar = y < bar || y >= 1080 - bar;
            const auto v = std::uint8_t(inBar ? 40 : 60 + (x / 8 * 37 + y / 8 * 91) % 128);
            std::uint8_t* p = image.rgba.data() + (std::size_t(y) * 1920 + std::size_t(x)) * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return image;
}

template <class Work>
void timed(benchmark::State& state, Work work) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}

void BM_LumaSampleOfFullHDCapture(benchmark::State& state) {
    const WindowImage image = capture(135);
    timed(state, [&] { benchmark::DoNotOptimize(lumaSample(image)); });
}
BENCHMARK(BM_LumaSampleOfFullHDCapture);

// Argument: the bar height in capture pixels (0: a plain picture without bars).
void BM_DetectBars(benchmark::State& state) {
    const auto sample = lumaSample(capture(int(state.range(0))));
    const WindowRect video{0, 0, 1920, 1080};
    timed(state, [&] { benchmark::DoNotOptimize(detectBars(sample->bytes, sample->width, sample->height, &sample->bytes, video)); });
}
BENCHMARK(BM_DetectBars)->Arg(135)->Arg(0);

} // namespace
} // anonymous namespace
} // namespace nokto
