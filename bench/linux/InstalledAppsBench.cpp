// The installed-app scan over 500 launcher entries with hicolor icons, as the catalogue runs it on its
// background queue (off the main thread), against the 16.7 ms frame of a 60 Hz display for scale.
#include "backends/linux/InstalledApps.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace installed_apps_bench {

constexpr double frameOf60Hz = 1.0 / 60;

// A data folder with 500 entries in "applications" and an icon for every other one.
std::filesystem::path fixtureFolder() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "nokto-bench-installed-apps";
    std::filesystem::remove_all(root);
    const std::filesystem::path apps = root / "applications";
    const std::filesystem::path icons = root / "icons/hicolor/48x48/apps";
    std::filesystem::create_directories(apps);
    std::filesystem::create_directories(icons);
    for (int i = 0; i < 500; ++i) {
        const std::string id = "org.example.App" + std::to_string(i);
        std::ofstream(apps / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=App " << i
                                                << "\nName[es]=Aplicación " << i << "\nExec=app" << i
                                                << "\nIcon=" << id << "\n";
        if (i % 2 == 0)
            std::ofstream(icons / (id + ".png")) << "png";
    }
    return root;
}

void BM_InstalledAppsScanOf500Entries(benchmark::State& state) {
    const std::filesystem::path root = fixtureFolder();
    const std::vector<std::string> folders = {(root / "applications").string()};
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto apps = scanInstalledApps(folders, "es");
        benchmark::DoNotOptimize(apps.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["share_of_16.7ms"] = total / double(state.iterations()) / frameOf60Hz;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_InstalledAppsScanOf500Entries)->Unit(benchmark::kMillisecond);

} // namespace
} // anonymous namespace
} // namespace nokto
