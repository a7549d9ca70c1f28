/*
 * Measures the focus modes at two levels: the companion rule alone on plain window records, and
 * whole passes of a launched program on a simulated desktop. Both levels draw their windows from
 * one generator with fixed arithmetic, so runs and modes are compared on the same layout. The
 * program benchmarks share a fixture that brings the desktop into the chosen mode before any
 * timing starts. Each loop sums its own stopwatch around the measured call and divides by the
 * iterations and the frame or pulse length.
 */
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "modes/CompanionWindows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace nokto {
namespace {
namespace focus_modes_bench {

// The focus modes' hot paths: the companion closure over 50 and 200 windows, one Follow pass and one Work
// Focus pass over 200 windows, each as a fraction of the 16.7 ms frame of 60 Hz ("frameFraction"), and the
// pointer bookkeeping with the window-drag test of one geometry pulse against the 8.3 ms of 120 Hz
// ("pulseFraction").
constexpr double frameSeconds = 1.0 / 60.0;
constexpr double pulseSeconds = 1.0 / 120.0;

// The layout depends on the index alone. Two neighbours share a pid: windows 2 and 3 both get 101,
// and 3 is the panel, since 3 % 4 is 3. Left edges stay within 20 to 1719, inside a screen 1920
// wide.
std::vector<WindowInfo> scatteredWindows(int count) {
    std::vector<WindowInfo> out;
    for (int i = 0; i < count; ++i) {
        const WindowRect bounds{20.0 + (i * 97) % 1700, 40.0 + (i * 53) % 700, 300.0 + (i % 7) * 60,
                                200.0 + (i % 5) * 50};
        // Every fourth window is a panel of the app before it, floating over it.
        const int layer = i % 4 == 3 ? 3 : 0;
        out.push_back({std::uint32_t(1000 + i), 100 + i / 2, "App" + std::to_string(i / 2), bounds, layer});
    }
    return out;
}

void companionClosure(benchmark::State& state) {
    const auto windows = scatteredWindows(int(state.range(0)));
    // Ids 1000 and 1005, of pids 100 and 102, are the starting set. Index 5 needs a count of at
    // least 6.
    const std::set<std::uint32_t> lit{windows[0].id, windows[5].id};
    double seconds = 0;
    for (auto _ : state) {
        // A new rule object for each iteration keeps results of an earlier pass from shortening
        // this one; building it is not timed.
        CompanionWindows rule;
        const auto start = std::chrono::steady_clock::now();
        auto found = rule.addCompanionWindows(lit, windows);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(companionClosure)->Name("BM_AddCompanionWindows")->Arg(50)->Arg(200);

// The program on a simulated desktop with 200 windows, black in the chosen focus mode.
struct FocusDesk {
    // Declared before the program so that it is destroyed after it: the program is composed on
    // this desktop's platform.
    SimDesktop desk;
    std::unique_ptr<Program> program;

    explicit FocusDesk(bool work) {
        desk.addScreen({0, 0, 1920, 1080});
        // The settings, apps and windows are all in place before the program is composed and
        // launched.
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("spotlight", Value(!work));
        for (int app = 0; app < 100; ++app)
            desk.addApp({pid_t(100 + app), "org.example.app" + std::to_string(app), "App" + std::to_string(app),
                         "/usr/bin/app", 1.7e9, ActivationPolicy::regular});
        // Pid, owner, bounds and layer carry over, but the generator's ids do not, so code using
        // this desktop must not count on 1000 and up.
        for (const WindowInfo& w : scatteredWindows(200)) {
            SimWindowSpec spec;
            spec.pid = w.pid;
            spec.owner = w.owner;
            spec.title = w.owner;
            spec.bounds = w.bounds;
            spec.layer = w.layer;
            desk.addWindow(spec);
        }
        program = composeProgram(desk.platform());
        desk.runLoop().runUntilIdle();
        program->launch();
        // App 150 owns windows 100 and 101, both on layer 0. It is activated, and 1.1 simulated
        // seconds pass, before the mode starts.
        desk.activateApp(150);
        desk.runLoop().advanceBy(1.1);
        Controller& c = program->controller();
        if (work)
            c.startWorkFocus(false);
        else
            c.performBlackOutNow();
        desk.runLoop().advanceBy(1);
        desk.movePointer({600, 500});
    }
    Controller& controller() { return program->controller(); }
};

void followPass(benchmark::State& state) {
    FocusDesk d(false);
    Controller& c = d.controller();
    // An error set before the loop makes the loop end without a pass, so a desktop that never went
    // black yields no misleading time.
    if (!c.isBlackShown())
        state.SkipWithError("no black-out");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The stopwatch includes the scene wrapper as well as the pass inside it. The pointer
        // stays where the fixture put it.
        c.withWindowScene([&] { c.followPointer(true); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(followPass)->Name("BM_FollowPass200Windows");

void workFocusPass(benchmark::State& state) {
    FocusDesk d(true);
    Controller& c = d.controller();
    if (!c.blackout.workFocus.on)
        state.SkipWithError("no Work Focus");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        c.withWindowScene([&] { c.applyWorkFocusLighting(); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frameFraction"] = seconds / double(state.iterations()) / frameSeconds;
}
BENCHMARK(workFocusPass)->Name("BM_WorkFocusPass200Windows");

void pointerPulse(benchmark::State& state) {
    FocusDesk d(false);
    Controller& c = d.controller();
    double seconds = 0;
    double x = 600;
    for (auto _ : state) {
        d.desk.movePointer({x, 500});
        // The pointer moves one point per pulse from 600 to 901, then jumps back to 600, so it is
        // in a new place each time. The move itself happens before the stopwatch starts.
        x = x > 900 ? 600 : x + 1;
        const auto start = std::chrono::steady_clock::now();
        c.pointerMotionTick(d.desk.platform().clock.now());
        c.withWindowSceneUnmaintained([&] { c.updateWindowDrag(); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // A mean of 83 microseconds would read as about 0.01 here, against 0.005 for the same time in
    // frameFraction.
    state.counters["pulseFraction"] = seconds / double(state.iterations()) / pulseSeconds;
}
BENCHMARK(pointerPulse)->Name("BM_PointerMotionTickWithWindowDrag");

} // namespace
} // anonymous namespace
} // namespace nokto
