// Throughput of logLine in one process: each line opens, record-locks, appends to and closes the file.
#include "common/Log.h"
#include "backends/sim/SimPaths.h"

#include <benchmark/benchmark.h>

namespace nokto {
namespace {
namespace log_bench {

void BM_LogLine(benchmark::State& state) {
    SimPaths paths;
    LogFile::configure(paths.logs());
    const std::string message = "status: idle 12s, enabled true, monitors off [], media none";
    for (auto _ : state)
        logLine(message);
    state.SetItemsProcessed(state.iterations());
    LogFile::configure("");
}
BENCHMARK(BM_LogLine);

void BM_LogLineFromFourThreads(benchmark::State& state) {
    static SimPaths* paths = nullptr;
    if (state.thread_index() == 0) {
        paths = new SimPaths();
        LogFile::configure(paths->logs());
    }
    for (auto _ : state)
        logLine("edge: band lowered on displayID:1");
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        LogFile::configure("");
        delete paths;
        paths = nullptr;
    }
}
BENCHMARK(BM_LogLineFromFourThreads)->Threads(4)->UseRealTime();

} // namespace
} // anonymous namespace
} // namespace nokto
