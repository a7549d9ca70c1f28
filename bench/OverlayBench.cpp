/*
 * Times Overlay::update in two cases, nothing changed since the overlay was shown and one lit
 * window shifted on each pass. Both start from a Scene, which sets up the displays, windows and
 * lit list and shows the overlay once. Only the update call lies between the clock reads, and the
 * summed seconds go to reportTickFraction. Snapshot building and run loop draining happen outside
 * the timed span.
 */
#include "backends/sim/SimDesktop.h"
#include "overlay/Overlay.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace overlay_bench {

// Overlay.update for 3 displays and 20 lit holes on the simulated desktop, reported as a fraction of the
// 50 ms fast tick ("tickFraction").
struct Scene {
    SimDesktop desk;
    // Declared after desk, whose services it is built from, so it is also destroyed first. 4242 is
    // the pid stack() gives the panels.
    Overlay overlay{OverlayServices{desk.panels(), desk.runLoop(), desk.runLoop(), desk.screens(), desk.input(), 4242}};
    std::vector<Lit> lit;

    Scene() {
        for (int s = 0; s < 3; ++s)
            desk.addScreen({s * 1920.0, 0, 1920, 1080});
        for (int i = 0; i < 20; ++i) {
            // Ten columns, two rows: hole 13 is column 3, row 1, at x 1740 and y 560, and reaches
            // x 2160, across the edge between two displays at 1920.
            const Rect r{60.0 + (i % 10) * 560.0, 80.0 + (i / 10) * 480.0, 420, 360};
            SimWindowSpec spec;
            spec.pid = 100 + i;
            spec.owner = "App";
            spec.bounds = toWindowServer(r, 1080);
            const auto number = desk.addWindow(spec);
            lit.push_back(Lit{r, WindowInfo{number, spec.pid, "App", spec.bounds, 0}, true, 10, std::nullopt});
        }
        overlay.show(desk.screens().screens(), lit, WakeEffect::instant, 0, 1.0);
    }

    std::optional<WindowStackSnapshot> stack() {
        WindowStackSnapshot snapshot;
        for (std::uint32_t n : desk.windows().stackingOrder()) {
            // Keeps the stacking order; a number that is neither a window nor a panel is left out.
            if (const SimWindowSpec* w = desk.windows().window(n))
                snapshot.entries.push_back({n, w->pid, w->layer, true});
            else if (PanelId p = desk.windows().panelForNumber(n))
                snapshot.entries.push_back({n, 4242, desk.panels().level(p), true});
        }
        return snapshot;
    }
};

void reportTickFraction(benchmark::State& state, double seconds) {
    state.counters["tickFraction"] = seconds / static_cast<double>(state.iterations()) / 0.050;
}

void BM_OverlayUpdateUnchanged(benchmark::State& state) {
    Scene scene;
    const auto screens = scene.desk.screens().screens();
    double seconds = 0;
    for (auto _ : state) {
        const auto stack = scene.stack();
        const auto start = std::chrono::steady_clock::now();
        scene.overlay.update(screens, scene.lit, stack);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportTickFraction(state, seconds);
}
BENCHMARK(BM_OverlayUpdateUnchanged);

void BM_OverlayUpdateOneWindowMoving(benchmark::State& state) {
    Scene scene;
    const auto screens = scene.desk.screens().screens();
    double seconds = 0;
    int step = 0;
    for (auto _ : state) {
        Lit& moving = scene.lit.front();
        // The step is raised first, so x runs 61 to 99, then 60, and differs from the pass before.
        moving.hole.x = 60.0 + (++step % 40);
        moving.window.bounds.x = moving.hole.x;
        const auto start = std::chrono::steady_clock::now();
        scene.overlay.update(screens, scene.lit, std::nullopt);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Runs what the update posted, so that it does not pile up into the next timed pass.
        scene.desk.runLoop().runUntilIdle();
    }
    reportTickFraction(state, seconds);
}
BENCHMARK(BM_OverlayUpdateOneWindowMoving);

} // namespace
} // anonymous namespace
} // namespace nokto
