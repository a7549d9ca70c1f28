#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "overlay/BlackOverlay.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace lighting_bench {

// The lighting of one scene with 200 windows on two screens and 20 lit parts (a kept player with its video,
// always-lit windows, news windows and Follow spots), reported as a fraction of the 50 ms fast tick
// ("tickFraction"). The overlay's own layout is OverlayBench's subject; here it receives the holes only.
// The black, counting the holes it receives.
struct CountingBlack : NoBlackOverlay {
    std::size_t holes = 0;
    void update(const std::vector<ScreenInfo>&, const std::vector<Lit>& lits,
                const std::optional<WindowStackSnapshot>&) override {
        holes = lits.size();
    }
};

struct Scene {
    // The black is up and counts the holes it receives.
    struct CountingBlack : NoBlackOverlay {
        std::size_t holes = 0;
        bool isShown() const override { return true; }
        void update(const std::vector<ScreenInfo>&, const std::vector<Lit>& lits,
                    const std::optional<WindowStackSnapshot>&) override {
            holes = lits.size();
        }
    };

    SimDesktop desk;
    CountingBlack black;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;

    Scene() {
        desk.addScreen({0, 0, 1920, 1080});
        desk.addScreen({1920, 0, 1920, 1080});
        desk.defaults().set("spotlight", Value(true));
        program = composeProgram(desk.platform(), {.overlay = &black});
        controller = &program->controller();
        Controller& c = *controller;
        // Follow's exits are live: Escape is watched by both key monitors.
        c.blackout.keyMonitor = 1;
        c.blackout.localKeyMonitor = 2;
        c.blackout.session = 1;
        std::vector<WindowInfo> windows;
        for (int i = 0; i < 200; ++i) {
            SimWindowSpec spec;
            spec.pid = 100 + i % 40;
            spec.owner = "App" + std::to_string(i % 40);
            spec.bounds = {20.0 + (i * 97) % 3400, 40.0 + (i * 53) % 700, 300.0 + (i % 7) * 60, 200.0 + (i % 5) * 50};
            spec.layer = i % 25 == 0 ? 3 : 0;
            windows.push_back({desk.addWindow(spec), spec.pid, spec.owner, spec.bounds, spec.layer});
        }
        LightingState& L = c.lighting;
        L.kept = windows[0];
        L.video = VideoFinder::Found{{60, 80, 300, 200}, {60, 80, 300, 200}, "", VideoFinder::Step::video, std::nullopt,
                                     {{60, 250, 300, 30}}};
        for (int i = 1; i <= 10; ++i)
            L.alwaysLitNow.push_back(windows[static_cast<std::size_t>(i * 7)]);
        for (int i = 0; i < 4; ++i)
            L.newsLit.push_back(windows[static_cast<std::size_t>(100 + i * 9)]);
        for (int i = 0; i < 5; ++i) {
            const WindowInfo& w = windows[static_cast<std::size_t>(150 + i * 7)];
            c.scene.spot[w.id] = SpotEntry{w, 1e9};
        }
        c.withWindowSceneUnmaintained([&] { c.sceneLightingPass(desk.runLoop().now()); }); // the first pass
    }
};

void reportTickFraction(benchmark::State& state, double seconds) {
    state.counters["tickFraction"] = seconds / static_cast<double>(state.iterations()) / 0.050;
}

// One scene transaction: the window-list read, the lighting pass and the layout of the lit parts.
void BM_LightingSceneTransaction(benchmark::State& state) {
    Scene scene;
    Controller& c = *scene.controller;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        c.withWindowSceneUnmaintained([&] {
            c.sceneLightingPass(scene.desk.runLoop().now());
            c.applyLitScene();
        });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(scene.black.holes);
    reportTickFraction(state, seconds);
}
BENCHMARK(BM_LightingSceneTransaction);

// The lit parts and their cuts alone, against a snapshot already read.
void BM_LightingLitPartsAndCuts(benchmark::State& state) {
    Scene scene;
    Controller& c = *scene.controller;
    double seconds = 0;
    c.withWindowSceneUnmaintained([&] {
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            auto parts = c.currentLit();
            benchmark::DoNotOptimize(parts);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    });
    reportTickFraction(state, seconds);
}
BENCHMARK(BM_LightingLitPartsAndCuts);

} // namespace
} // anonymous namespace
} // namespace nokto
