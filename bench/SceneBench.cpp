// One window-scene transaction while the black is up: a window-list read of 200 windows on three displays,
// the snapshot, the overlay filter and the maintenance pass. The figure that matters is "tick_fraction":
// the share of the 50 ms fast tick one transaction takes.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "overlay/BlackOverlay.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace scene_bench {

// The black is up; what it draws is not measured here.
struct ShownBlack : NoBlackOverlay {
    bool isShown() const override { return true; }
};

void BM_SceneTransaction200Windows3Displays(benchmark::State& state) {
    SimDesktop desk;
    desk.addScreen({0, 0, 2560, 1440}, "Main", "uuid-1");
    desk.addScreen({2560, 0, 1920, 1080}, "Side", "uuid-2");
    desk.addScreen({-1920, 0, 1920, 1080}, "Left", "uuid-3");
    for (int i = 0; i < 200; ++i) {
        SimWindowSpec spec;
        spec.pid = 100 + i % 40;
        spec.owner = "App " + std::to_string(i % 40);
        spec.bounds = {-1900.0 + (i * 37) % 6300, double((i * 53) % 1200), 300.0 + i % 7 * 80, 200.0 + i % 5 * 60};
        spec.layer = i % 25 == 0 ? 3 : 0;
        desk.addWindow(spec);
    }
    ShownBlack black;
    auto program = composeProgram(desk.platform(), {.overlay = &black});
    Controller& controller = program->controller();

    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(controller.withWindowScene([&] {
            benchmark::DoNotOptimize(controller.sceneSelectableWindows().size());
        }));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        controller.scene.tick += 1;
    }
    state.counters["tick_fraction"] = seconds / double(state.iterations()) / 0.05;
}
BENCHMARK(BM_SceneTransaction200Windows3Displays);

} // namespace
} // anonymous namespace
} // namespace nokto
