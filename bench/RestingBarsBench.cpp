#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "lighting/PinStore.h"
#include "video/VideoDetection.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace nokto {
namespace {
namespace resting_bars_bench {

using json = nlohmann::json;

json frame(const WindowRect& r) { return json::array({{r.x, r.y}, {r.width, r.height}}); }

// One browser window's tree: a toolbar, then the page 80 pt below the window's top.
json browserTree(const WindowRect& window) {
    const json page{{"role", "AXWebArea"},
                    {"frame", frame({window.x, window.y + 80, window.width, window.height - 80})},
                    {"children", json::array()}};
    return json{{"windows", json::array({json{{"role", "AXWindow"}, {"frame", frame(window)},
                                              {"children", json::array({page})}}})}};
}

// One pass of the resting bars and the lit-part layout that cuts them, with 20 browser windows pinned over
// the black (12 of them lit: the always-lit list's cap) and their bars measured, inside one window-scene read (its snapshot counted, the rest of the
// maintenance pass not); reported as a fraction of a 60 Hz frame ("frameFraction").
void BM_RestBrowserBarsPass(benchmark::State& state) {
    SimDesktop desk;
    desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
    desk.defaults().set("onboarded", Value(true));
    desk.defaults().set("wakeEffect", Value("instant"));
    desk.defaults().set("restBrowserBars", Value(true));
    desk.defaults().set("spotlight", Value(true));
    std::vector<std::uint32_t> windows;
    for (int i = 0; i < 20; ++i) {
        const pid_t pid = 100 + i;
        desk.addApp({pid, "chromium", "Chromium", "/usr/bin/chromium", 1.7e9});
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = "Chromium";
        spec.title = "Page " + std::to_string(i) + " - Chromium";
        spec.bounds = {10.0 + (i % 5) * 380, 40.0 + (i / 5) * 260, 370, 250}; // a grid of 5 × 4
        spec.color = {0.2, 0.4, 0.8, 1};
        windows.push_back(desk.addWindow(spec));
        desk.accessibility().loadApp(pid, browserTree(spec.bounds));
    }
    desk.input().placePointer({1900, 1060});
    auto program = composeProgram(desk.platform());
    Controller& c = program->controller();
    desk.runLoop().runUntilIdle();
    program->launch();
    for (const std::uint32_t window : windows)
        c.keep.pins->toggle(window);
    c.performBlackOutNow();
    desk.runLoop().advanceBy(3); // the bars of every window measured

    std::size_t parts = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        c.withWindowSceneUnmaintained([&] {
            c.videoDetection().restBrowserBars(desk.runLoop().now());
            parts = c.litParts().size();
        });
        benchmark::DoNotOptimize(parts);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frameFraction"] = seconds / static_cast<double>(state.iterations()) / (1.0 / 60);
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["measured"] = static_cast<double>(c.videoState.bars.stillBars.size());
}
BENCHMARK(BM_RestBrowserBarsPass);

} // namespace
} // anonymous namespace
} // namespace nokto
