// The "Add app" menu of the settings window's app lists for 500 installed apps, built on the main thread
// (the offered apps found, sorted by shown name in the locale, and one menu item each), against the 16.7 ms
// frame of a 60 Hz display. The names come from the name cache the scan filled, as in the program.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/ModePageParts.h"
#include "ViewBenchSupport.h"

#include <QMenu>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace nokto {
namespace {
namespace add_app_menu_bench {

constexpr int appCount = 500;

void BM_AddAppMenuFor500Apps(benchmark::State& state) {
    bench::offscreenApplication();
    SimDesktop desk;
    desk.addScreen({0, 0, 1920, 1080}, "Studio", "uuid-studio");
    desk.defaults().set("onboarded", Value(true));
    std::vector<InstalledApp> installed;
    for (int i = 0; i < appCount; ++i)
        installed.push_back({"org.example.App" + std::to_string((i * 7919) % appCount), "App " + std::to_string(i), ""});
    desk.workspace().setInstalledApps(installed);
    std::unique_ptr<Program> program = composeProgram(desk.platform());
    program->launch();
    program->controller().appWindows().openSettingsWindow(std::string("lit"));
    desk.runLoop().advanceBy(0.5); // the scan publishes
    SettingsPages pages(*desk.settingsWindow().context(), {});
    ModePageParts parts(pages);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QMenu menu;
        parts.fillAddAppMenu(menu, {}, [](const std::vector<std::string>&) {}, nullptr);
        benchmark::DoNotOptimize(menu.actions().size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["share_of_16.7ms"] = total / double(state.iterations()) / bench::frameOf60Hz;
}
BENCHMARK(BM_AddAppMenuFor500Apps)->Unit(benchmark::kMillisecond);

} // namespace
} // anonymous namespace
} // namespace nokto
