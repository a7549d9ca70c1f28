// What the settings file costs the main thread, for a small file, one just under the 8 MB read cap and one
// of 50 MB: the start (reading the file) and a burst of three settings writes, as Escape ×3 on the black
// makes, with the event-loop turn that hands them to the writer thread. The write and its fsync run on the
// writer's thread, so a burst costs about the same whatever the file's size; a 50 MB file is set aside at
// start and costs no more than a small one.
#include "backends/linux/JsonFileDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace settings_file_bench {

namespace fs = std::filesystem;

void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nokto_bench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

class BenchPaths final : public Paths {
public:
    explicit BenchPaths(std::string root) : m_root(std::move(root)) {}
    std::string home() const override { return m_root; }
    std::string caches() const override { return m_root; }
    std::string logs() const override { return m_root; }
    std::string config() const override { return m_root + "/config"; }
    std::string temporary() const override { return m_root; }
    std::string applications() const override { return m_root; }
    std::string executable() const override { return m_root + "/nokto"; }
    std::vector<std::string> desktopEntryFolders() const override { return {}; }

private:
    std::string m_root;
};

// A settings folder holding a valid file of about `bytes` bytes: a few settings and one long text.
struct SettingsFolder {
    explicit SettingsFolder(std::size_t bytes) {
        char pattern[] = "/tmp/nokto-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root + "/config");
        std::ofstream(root + "/config/defaults.json")
            << R"({"idleSeconds": 600, "allowURLAutomation": true, "notes": ")" << std::string(bytes, 'x') << "\"}";
    }
    ~SettingsFolder() { fs::remove_all(root); }
    std::string root;
};

void BM_SettingsFileStart(benchmark::State& state) {
    ensureCoreApplication();
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        SettingsFolder folder(bytes);
        BenchPaths paths(folder.root);
        const auto start = std::chrono::steady_clock::now();
        JsonFileDefaults defaults(paths, [](const std::string&) {});
        benchmark::DoNotOptimize(defaults.keys());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void BM_SettingsWriteBurstOnTheMainThread(benchmark::State& state) {
    ensureCoreApplication();
    const auto bytes = static_cast<std::size_t>(state.range(0));
    SettingsFolder folder(bytes);
    BenchPaths paths(folder.root);
    JsonFileDefaults defaults(paths, [](const std::string&) {});
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        defaults.set("restedSeconds", Value(static_cast<double>(++n)));
        defaults.set("restedDay", Value("2026-12-14"));
        defaults.set("enabled", Value(true));
        QCoreApplication::processEvents(); // the turn that hands the burst to the writer
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        defaults.flush();
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
    state.counters["valuesKept"] = static_cast<double>(defaults.keys().size());
}

BENCHMARK(BM_SettingsFileStart)->Arg(200)->Arg(7 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_SettingsWriteBurstOnTheMainThread)->Arg(200)->Arg(7 << 20)->Arg(50 << 20)->Unit(benchmark::kMicrosecond)->Iterations(20)->UseManualTime();

} // namespace
} // anonymous namespace
} // namespace nokto
