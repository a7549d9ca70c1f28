#include "backends/sim/SimDesktop.h"
#include "video/VideoFinderParts.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace nokto {
namespace {
namespace video_finder_bench {

// The video search's work, each reported as a fraction of the walk's 1.5 s budget ("walkFraction"): a
// whole walk over 8000 simulated elements that answer at once, the union area of 1000 rectangles, and the
// audio-area test over a subtree of 2000 nodes.
constexpr double walkBudgetSeconds = 1.5;

template <class Work>
void timed(benchmark::State& state, Work work) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["walkFraction"] = seconds / double(state.iterations()) / walkBudgetSeconds;
}

nlohmann::json element(const char* role, const WindowRect& r) {
    return {{"role", role}, {"frame", {{r.x, r.y}, {r.width, r.height}}}, {"children", nlohmann::json::array()}};
}

// A page of 8002 elements: 400 sections of 19 text and link leaves each, and no video, so the walk reads
// them all.
nlohmann::json bigPage() {
    nlohmann::json sections = nlohmann::json::array();
    for (int s = 0; s < 400; ++s) {
        nlohmann::json section = element("AXGroup", {0, 100.0 + (s % 30) * 20, 1200, 200});
        for (int i = 0; i < 19; ++i)
            section["children"].push_back(
                element(i % 3 ? "AXStaticText" : "AXLink", {10.0 + i * 60, 100.0 + (s % 30) * 20, 50, 18}));
        sections.push_back(section);
    }
    nlohmann::json page = element("AXWebArea", {0, 80, 1200, 720});
    page["children"] = sections;
    nlohmann::json window = element("AXWindow", {0, 0, 1200, 800});
    window["children"].push_back(page);
    return {{"windows", {window}}};
}

void BM_FindOver8000Elements(benchmark::State& state) {
    SimDesktop desk;
    desk.accessibility().loadApp(5, bigPage());
    const VideoFinder::Services services{desk.accessibility(), desk.runLoop(), desk.defaults()};
    timed(state, [&] { benchmark::DoNotOptimize(VideoFinder::find(services, 5, {0, 0, 1200, 800})); });
}
BENCHMARK(BM_FindOver8000Elements)->Unit(benchmark::kMillisecond);

void BM_UnionAreaOf1000Rects(benchmark::State& state) {
    std::vector<WindowRect> rects;
    for (int i = 0; i < 1000; ++i)
        rects.push_back({double((i * 37) % 900), double((i * 53) % 700), 40.0 + i % 60, 30.0 + i % 45});
    timed(state, [&] { benchmark::DoNotOptimize(VideoFinder::unionArea(rects)); });
}
BENCHMARK(BM_UnionAreaOf1000Rects);

void BM_AudioAreaOver2000Nodes(benchmark::State& state) {
    // A root with 2000 text descendants in chains of four: text, not an audio player, so all are visited.
    std::vector<AXNode> nodes{AXNode{"AXGroup", "", "group", {}, WindowRect{0, 0, 1000, 800}, 500, std::nullopt, 0}};
    for (int i = 0; i < 2000; ++i) {
        const int parent = i % 4 == 0 ? 0 : int(nodes.size()) - 1;
        nodes.push_back(AXNode{"AXStaticText", "", "text", {"line"}, WindowRect{double(i % 40) * 20, double(i / 40) * 12, 18, 10},
                               0, parent, 1 + i % 4});
    }
    const auto children = VideoFinder::childrenOf(nodes);
    timed(state, [&] {
        benchmark::DoNotOptimize(VideoFinder::isAudioArea(0, false, children, nodes, WindowRect{0, 0, 1000, 800}));
    });
}
BENCHMARK(BM_AudioAreaOver2000Nodes);

} // namespace
} // anonymous namespace
} // namespace nokto
