// Opening the status menu with 200 windows in the scene: the state is read afresh (the front window's pin
// among them, which reads the window list) and the menu model is built. The figure that matters is
// "frame_fraction": the share of a 16.7 ms frame one opening takes.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "lighting/PinStore.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace status_menu_bench {

void BM_StatusMenuOpening200Windows(benchmark::State& state) {
    SimDesktop desk;
    desk.addScreen({0, 0, 2560, 1440}, "Main", "uuid-1");
    for (int i = 0; i < 200; ++i) {
        SimWindowSpec spec;
        spec.pid = 100 + i % 40;
        spec.owner = "App " + std::to_string(i % 40);
        spec.bounds = {double((i * 37) % 2200), double((i * 53) % 1200), 300.0 + i % 7 * 40, 200.0 + i % 5 * 30};
        desk.addWindow(spec);
    }
    desk.defaults().set("onboarded", Value(true));
    auto program = composeProgram(desk.platform());
    program->launch();
    Controller& controller = program->controller();
    // The last front app's window lies at the back of the list, so the whole list is read.
    controller.status.lastFrontApp = 100;
    controller.keep.pins->toggle(1);

    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Menu menu = controller.menuNeedsUpdate();
        benchmark::DoNotOptimize(menu.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frame_fraction"] = seconds / double(state.iterations()) / (1.0 / 60.0);
}
BENCHMARK(BM_StatusMenuOpening200Windows);

} // namespace
} // anonymous namespace
} // namespace nokto
