#include "activity/Activity.h"
#include "activity/ActivityMonitoring.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#ifdef NOKTO_BENCH_LINUX
#include "backends/linux/LinuxProcesses.h"
#endif

#include <benchmark/benchmark.h>

#include <chrono>
#include <unistd.h>

namespace nokto {
namespace {
namespace activity_bench {

// Activity monitoring's two regular costs: one sampler pass over this machine's process table, as a
// fraction of the sampler's 1-s period ("periodFraction"), with and without the scan of the whole table;
// and one reading of who plays media with 300 processes and 20 streams, as a fraction of the 50 ms fast
// tick ("tickFraction").

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#ifdef NOKTO_BENCH_LINUX
// The sampler over /proc; its queue is the simulated run loop's, so a pass runs when asked, on this thread.
void samplerPasses(benchmark::State& state, bool scanEveryPass) {
    SimRunLoop loop;
    SimDefaults defaults(loop);
    LinuxProcesses processes;
    Activity sampler(processes, loop, defaults);
    const std::set<std::int32_t> ours = {getpid(), getppid()};
    const std::set<std::int32_t> other = {getpid()};
    sampler.sample(ours);
    loop.runUntilIdle();
    double seconds = 0;
    bool flip = false;
    for (auto _ : state) {
        // A changed request scans the whole table; the same one within 2 s reads only the owned processes.
        const std::set<std::int32_t>& request = scanEveryPass && (flip = !flip) ? other : ours;
        seconds += secondsOf([&] {
            sampler.sample(request);
            loop.runUntilIdle();
        });
    }
    state.counters["periodFraction"] = seconds / double(state.iterations()) / 1.0;
    state.counters["processes"] = double(processes.list().size());
}

void BM_SamplerPassWithOwnershipScan(benchmark::State& state) { samplerPasses(state, true); }
void BM_SamplerPassOwnedOnly(benchmark::State& state) { samplerPasses(state, false); }
BENCHMARK(BM_SamplerPassWithOwnershipScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplerPassOwnedOnly)->Unit(benchmark::kMicrosecond);
#endif

// 30 apps with 9 helpers each (300 processes), 20 of them playing or recording, 5 display locks.
void BM_ReadMediaNow(benchmark::State& state) {
    SimDesktop desk;
    SimProcesses& processes = desk.processes();
    int streams = 0;
    for (pid_t app = 1000; app < 1300; app += 10) {
        const std::string id = app % 30 == 0 ? "org.mozilla.firefox" : "org.example.app" + std::to_string(app);
        processes.start({app, 1, "/usr/bin/" + id});
        desk.addApp(RunningApp{app, id, id, "/usr/bin/" + id, 0, ActivationPolicy::regular});
        for (pid_t helper = app + 1; helper < app + 10; ++helper) {
            processes.start({helper, helper == app + 1 ? app : helper - 1, "/usr/lib/" + id + "/helper"});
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
    auto program = composeProgram(desk.platform());
    Controller& controller = program->controller();
    controller.activity().activateAudio();
    desk.runLoop().advanceBy(0.1);
    double seconds = 0;
    std::size_t found = 0;
    for (auto _ : state)
        seconds += secondsOf([&] { found = controller.readMediaNow().audioPIDs.size(); });
    state.counters["tickFraction"] = seconds / double(state.iterations()) / 0.050;
    state.counters["audioApps"] = double(found);
}
BENCHMARK(BM_ReadMediaNow)->Unit(benchmark::kMicrosecond);

} // namespace
} // anonymous namespace
} // namespace nokto
