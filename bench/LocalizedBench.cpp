#include "common/Localization.h"

#include <benchmark/benchmark.h>

namespace {
namespace localized_bench {

// A text of the table: one hash look-up.
void BM_LocalizedDictionaryHit(benchmark::State& state) {
    nokto::spanishTexts(); // built once, outside the measurement
    for (auto _ : state)
        benchmark::DoNotOptimize(nokto::localized("Wake now", "es"));
}
BENCHMARK(BM_LocalizedDictionaryHit);

// A text no row and no rule knows, such as a window title: the look-up plus every rule's test.
void BM_LocalizedPatternRuleMiss(benchmark::State& state) {
    nokto::spanishTexts();
    for (auto _ : state)
        benchmark::DoNotOptimize(nokto::localized("Terminal — zsh — 80×24", "es"));
}
BENCHMARK(BM_LocalizedPatternRuleMiss);

// A built text that the last rules translate, with one part passed through again.
void BM_LocalizedLateRuleHit(benchmark::State& state) {
    nokto::spanishTexts();
    for (auto _ : state)
        benchmark::DoNotOptimize(nokto::localized("Couldn't open Settings…", "es"));
}
BENCHMARK(BM_LocalizedLateRuleHit);

// English asks nothing of the table.
void BM_LocalizedEnglish(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(nokto::localized("Wake now", "en"));
}
BENCHMARK(BM_LocalizedEnglish);

} // namespace
} // anonymous namespace
