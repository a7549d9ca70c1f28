#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace main_tick_bench {

// One pass of the main tick while the black is shown, on a simulated desktop with 200 windows of 30 apps
// and 300 processes, 20 of them playing or recording: an ordinary step, and the step of every 2 s that also
// reads the media, decides the display locks and follows the kept window. Each as a fraction of the 50 ms
// fast tick ("tickFraction").

class BusyDesktop {
public:
    BusyDesktop() {
        desk.addScreen({0, 0, 2560, 1440}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("wakeEffect", Value("instant"));
        startApps();
        addWindows();
        program = composeProgram(desk.platform());
        program->launch();
        controller().activity().activateAudio();
        desk.runLoop().advanceBy(0.5);
        controller().performBlackOutNow();
        desk.runLoop().advanceBy(3);
    }

    Controller& controller() { return program->controller(); }
    bool blackShown() { return controller().isBlackShown(); }

    SimDesktop desk;
    std::unique_ptr<Program> program;

private:
    // 30 apps with 9 helpers each; every app's last helper of the first 20 plays, every seventh records too;
    // one app in six is a browser, and five helpers hold a display lock.
    void startApps() {
        int streams = 0;
        for (pid_t app = 1000; app < 1300; app += 10) {
            const std::string id = app % 60 == 0 ? "org.mozilla.firefox" : "org.example.app" + std::to_string(app);
            desk.processes().start({app, 1, "/usr/bin/" + id});
            desk.addApp(RunningApp{app, id, id, "/usr/bin/" + id, 0, ActivationPolicy::regular});
            for (pid_t helper = app + 1; helper < app + 10; ++helper) {
                desk.processes().start({helper, helper == app + 1 ? app : helper - 1, "/usr/lib/" + id + "/helper"});
                if (helper == app + 9 && streams < 20) {
                    desk.audio().setStream(helper, true, streams % 7 == 0);
                    ++streams;
                }
            }
        }
        std::vector<DisplayIdleLock> locks;
        for (pid_t holder = 1005; holder < 1300; holder += 60)
            locks.push_back(DisplayIdleLock{holder, "PreventUserIdleDisplaySleep", Value(), "video"});
        desk.power().setLocks(locks);
    }

    // 200 windows spread over the screen, overlapping, of sizes from small panels to big players.
    void addWindows() {
        for (int i = 0; i < 200; ++i) {
            SimWindowSpec spec;
            spec.pid = 1000 + (i % 30) * 10;
            spec.owner = "App " + std::to_string(i % 30);
            spec.bounds = {double((i * 97) % 2000), double((i * 53) % 1100), double(200 + (i * 37) % 600),
                           double(150 + (i * 29) % 400)};
            desk.addWindow(spec);
        }
    }
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `stepBefore` picks the step: the tick counts one (fast) before its body tests the multiples.
void tickPasses(benchmark::State& state, std::int64_t stepBefore) {
    BusyDesktop desktop;
    if (!desktop.blackShown()) {
        state.SkipWithError("the black did not come up");
        return;
    }
    Controller& c = desktop.controller();
    double seconds = 0;
    for (auto _ : state) {
        c.scene.tick = 4000 + stepBefore;
        seconds += secondsOf([&] { c.periodicTick(); });
    }
    state.counters["tickFraction"] = seconds / double(state.iterations()) / 0.050;
    state.counters["blackShown"] = desktop.blackShown() ? 1 : 0;
}

// Step 3: a multiple of none of 5, 10, 20 and 40.
void BM_MainTickOrdinaryStep(benchmark::State& state) { tickPasses(state, 2); }
// Step 40: media, display locks and the kept window, besides the microphone and the once-a-second work.
void BM_MainTickMediaStep(benchmark::State& state) { tickPasses(state, 39); }
BENCHMARK(BM_MainTickOrdinaryStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainTickMediaStep)->Unit(benchmark::kMicrosecond);

} // namespace
} // anonymous namespace
} // namespace nokto
