/*
 * Times the screen-edge code on a simulated desktop with three screens side by side. One fixture
 * builds the desktop and keeps a list of its window records; two benchmarks hand that list to a
 * bare Edges object, and the third composes and launches the whole program on the same desktop.
 * Setup and steps of the simulated clock stay outside the stopwatch, so the counter covers the
 * measured call alone, while the library's own time column covers the whole loop body.
 */
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "edges/Edges.h"
#include "edges/ScreenEdges.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace edges_bench {

// The screen edges' per-pointer-move work with 200 window records on 3 displays, each reported as a fraction
// of the 16.7 ms frame of 60 Hz ("frameFraction"): the pointer step far from the edges (fast path) and at
// the dock (full path), one reveal update, and the lowered bands of the composed program.
constexpr double frameSeconds = 1.0 / 60.0;

struct EdgeDesk {
    SimDesktop desk;
    NoDockSettings dockSettings;
    Value::Array records;

    EdgeDesk() {
        for (int s = 0; s < 3; ++s)
            desk.screens().addScreenInfo(
                ScreenInfo{0, {s * 1920.0, 0, 1920, 1080}, {s * 1920.0, 48, 1920, 1002}, "Display", std::nullopt});
        // These 196 windows, three docks and one bar make up the 200 records. The pids run from
        // 100 to 139, clear of the 90 and 91 used below.
        for (int i = 0; i < 196; ++i) {
            SimWindowSpec spec;
            spec.pid = 100 + i % 40;
            spec.owner = "App" + std::to_string(i % 40);
            spec.bounds = {20.0 + (i * 97) % 5400, 40.0 + (i * 53) % 700, 300.0 + (i % 7) * 60, 200.0 + (i % 5) * 50};
            desk.addWindow(spec);
        }
        for (int s = 0; s < 3; ++s) {
            SimWindowSpec dock{90, "tint2", "", toWindowServer(Rect{s * 1920.0 + 400, 0, 1120, 48}, 1080), 20};
            desk.addWindow(dock);
        }
        SimWindowSpec bar{91, "polybar", "", toWindowServer(Rect{0, 1052, 1920, 28}, 1080), 24};
        desk.addWindow(bar);
        // Read last so that the docks and the bar are in the list; a window added later would be
        // missing from it.
        records = *desk.windows().onScreenWindows().asArray();
    }
    Edges::Services services() {
        return {desk.runLoop(), desk.screens(), desk.windows(), desk.workspace(), desk.input(), dockSettings};
    }
};

template <class Step>
double timed(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EdgesRefreshAtPointer(benchmark::State& state) {
    EdgeDesk d;
    Edges edges(d.services());
    const auto covered = Edges::edgeScreens(d.desk.screens().screens());
    const bool full = state.range(0) == 1;
    // The second screen spans x 1920 to 3840 and its dock x 2320 to 3440, y 0 to 48, so {2500, 10}
    // lies on the dock and {2880, 540} is the screen's centre.
    d.desk.input().placePointer(full ? Point{2500, 10} : Point{2880, 540});
    double seconds = 0;
    for (auto _ : state) {
        d.desk.runLoop().advanceBy(0.02);
        const double now = d.desk.runLoop().now();
        seconds += timed([&] { benchmark::DoNotOptimize(edges.refreshAtPointer(covered, now, d.records, false)); });
    }
    state.SetLabel(full ? "full path" : "fast path");
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(BM_EdgesRefreshAtPointer)->Arg(0)->Arg(1);

void BM_EdgeRevealUpdate(benchmark::State& state) {
    EdgeDesk d;
    Edges edges(d.services());
    // Edges gets the records before its dock panels and menus are read into the input below.
    edges.readSystemWindows(edges.allScreens(), d.desk.runLoop().now(), d.records);
    // One object serves the whole run, so each update starts from what the one before left; only
    // the input's time changes.
    EdgeReveal reveal;
    EdgeReveal::Input in;
    in.screens = edges.allScreens();
    in.dockPanels = edges.currentDockPanels(in.screens);
    in.menus = edges.fields.snapshotMenus;
    in.point = {2500, 10};
    double seconds = 0;
    for (auto _ : state) {
        in.now += 0.016;
        seconds += timed([&] { benchmark::DoNotOptimize(reveal.update(in)); });
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(BM_EdgeRevealUpdate);

void BM_ControllerUpdateLoweredBands(benchmark::State& state) {
    EdgeDesk d;
    d.desk.defaults().set("onboarded", Value(true));
    d.desk.defaults().set("spotlight", Value(true));
    auto program = composeProgram(d.desk.platform());
    program->launch();
    Controller& c = program->controller();
    c.performBlackOutNow();
    d.desk.input().placePointer({2500, 10});
    d.desk.runLoop().advanceBy(1);
    double seconds = 0;
    for (auto _ : state) {
        // Nothing in this loop advances the simulated clock, so the passes repeat the moment
        // reached by the setup.
        const double now = d.desk.runLoop().now();
        seconds += timed([&] { c.screenEdges().updateLoweredBands(now); });
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(BM_ControllerUpdateLoweredBands);

} // namespace
} // anonymous namespace
} // namespace nokto
