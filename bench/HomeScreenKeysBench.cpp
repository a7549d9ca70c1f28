// The screen-key functions as the main tick and every scene pass ask them while the black is shown: four
// connected screens and twenty saved entries, against the 50 ms tick.
#include "common/CoveredScreens.h"
#include "common/ScreenKeys.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace home_screen_keys_bench {

constexpr double tickSeconds = 0.05;

struct Fixture {
    std::vector<ScreenInfo> screens;
    std::set<std::string> saved;
    std::set<std::string> on;
    Fixture() {
        for (std::uint32_t i = 0; i < 4; ++i) {
            ScreenInfo s;
            s.displayNumber = i + 1;
            s.name = i < 2 ? "Dell U2720Q" : "Screen " + std::to_string(i);
            s.uuid = "UUID-" + std::to_string(i);
            screens.push_back(s);
        }
        for (int i = 0; i < 18; ++i)
            saved.insert("displayUUID:UNPLUGGED-" + std::to_string(i));
        saved.insert("Dell U2720Q");
        saved.insert(screenKey(screens[3]));
        on.insert(screenKey(screens[1]));
    }
};

void BM_ScreenKeysPerTick(benchmark::State& state) {
    const Fixture f;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(expandScreenKeys(f.saved, f.screens, f.on));
        benchmark::DoNotOptimize(canonicalScreenKey("Dell U2720Q", f.screens));
        benchmark::DoNotOptimize(resolveMainScreenKey("displayUUID:UUID-2", f.screens));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The share of one tick the three calls take.
    state.counters["of_50ms_tick"] = total / double(state.iterations()) / tickSeconds;
}
BENCHMARK(BM_ScreenKeysPerTick);

} // namespace
} // anonymous namespace
} // namespace nokto
