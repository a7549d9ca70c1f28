// The command-line tool from start to exit, as an agent's hook runs it: with the app given, and with the
// app found by walking up the process tree from the benchmark. /bin/true beside them is the floor of
// starting any process. Each time is also given as a fraction of the 50 ms fast tick ("tickFraction").
#ifdef NOKTO_DUSKCMD_PATH

#include <benchmark/benchmark.h>

#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace nokto {
namespace {

constexpr double fastTickSeconds = 0.05;

// Starts the program with its arguments and waits for it to end; the exit status, or -1.
int runToExit(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void startToExit(benchmark::State& state, const std::vector<std::string>& command) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = runToExit(command);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError("the command did not exit with 0");
            return;
        }
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = each * 1000;
    state.counters["tickFraction"] = each / fastTickSeconds;
}

void BM_ProcessStartFloor(benchmark::State& state) {
    startToExit(state, {"/bin/true"});
}
BENCHMARK(BM_ProcessStartFloor)->Unit(benchmark::kMillisecond);

void BM_DuskcmdNewsWithApp(benchmark::State& state) {
    startToExit(state, {NOKTO_DUSKCMD_PATH, "news", "--app", "x", "done"});
}
BENCHMARK(BM_DuskcmdNewsWithApp)->Unit(benchmark::kMillisecond);

void BM_DuskcmdNewsFindingTheHostApp(benchmark::State& state) {
    startToExit(state, {NOKTO_DUSKCMD_PATH, "news", "done"});
}
BENCHMARK(BM_DuskcmdNewsFindingTheHostApp)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nokto

#endif
