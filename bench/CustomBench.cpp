#include "backends/sim/SimDesktop.h"
#include "modes/CustomPickerWindow.h"
#include "modes/CustomStore.h"
#include "modes/ProgramModes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace nokto {
namespace {
namespace custom_bench {

// Custom mode's two hot paths, each reported as a fraction of the 16.7 ms frame of 60 Hz ("frameFraction"):
// `CustomStore.actionsFor` over 200 windows of 40 apps with 50 marks (whole-app and window marks, some bound
// by title), and one forced refresh of the open Custom picker with 200 windows on three screens (outlines and
// cards drawn on the veils).
constexpr double frameSeconds = 1.0 / 60.0;

struct CustomDesk {
    SimDesktop desk;
    std::vector<WindowInfo> windows;

    CustomDesk() {
        desk.addScreen({0, 0, 1920, 1080});
        desk.addScreen({1920, 0, 1920, 1080});
        desk.addScreen({3840, 0, 1920, 1080});
        desk.defaults().set("customMigratedV1", Value(true));
        for (int app = 0; app < 40; ++app)
            desk.addApp({pid_t(100 + app), "org.example.app" + std::to_string(app), "App" + std::to_string(app),
                         "/usr/bin/app", 1.7e9 + app, ActivationPolicy::regular});
        for (int i = 0; i < 200; ++i) {
            SimWindowSpec spec;
            spec.pid = 100 + i % 40;
            spec.owner = "App" + std::to_string(i % 40);
            spec.title = "Window " + std::to_string(i);
            spec.bounds = {20.0 + (i * 97) % 5400, 40.0 + (i * 53) % 700, 300.0 + (i % 7) * 60, 200.0 + (i % 5) * 50};
            windows.push_back({desk.addWindow(spec), spec.pid, spec.owner, spec.bounds, 0});
        }
    }

    // 50 marks: 30 whole-app marks and 20 window marks, each of another window.
    void mark(CustomStore& store) {
        for (int i = 0; i < 30; ++i)
            store.setMark(i % 2 ? CustomAction::keep : CustomAction::vanish, windows[std::size_t(i)], false);
        for (int i = 0; i < 20; ++i)
            store.setMark(CustomAction::vanish, windows[std::size_t(100 + i)], true);
    }
};

void BM_CustomActionsFor200Windows50Marks(benchmark::State& state) {
    CustomDesk d;
    CustomStore store(d.desk.defaults(), customStoreReaders(d.desk.platform()), [](const std::string&) {});
    d.mark(store);
    if (store.marks().size() != 50)
        state.SkipWithError("the marks were not made");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto actions = store.actionsFor(d.windows);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(actions);
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(BM_CustomActionsFor200Windows50Marks);

void BM_CustomPickerRefresh200WindowsThreeScreens(benchmark::State& state) {
    CustomDesk d;
    std::unique_ptr<CustomStore> store =
        std::make_unique<CustomStore>(d.desk.defaults(), customStoreReaders(d.desk.platform()), [](const std::string&) {});
    d.mark(*store);
    CustomPickerWindow picker(d.desk.platform(), [&]() -> CustomStore& { return *store; });
    picker.show(d.desk.screens().screens(), std::nullopt);
    if (picker.items().size() != 200)
        state.SkipWithError("the picker does not offer every window");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        picker.reload(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(BM_CustomPickerRefresh200WindowsThreeScreens);

} // namespace
} // anonymous namespace
} // namespace nokto
