// The settings window's content on the simulated desktop, against the 16.7 ms frame of a 60 Hz display:
// opening it to its first painted frame (the root view built and drawn for the More page), and one page
// switch between More and Going dark, drawn: warm (the page was built before and nothing changed since, as
// when the user goes back and forth) and cold (a setting changed, so the page is built anew). The resident memory an open window adds, and what it keeps
// after closing, are reported against the program's 40 MB budget.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "ViewBenchSupport.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace nokto {
namespace {
namespace settings_window_bench {

constexpr double budgetBytes = 40.0 * 1024 * 1024;

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

// The program on one 1920 x 1080 screen with the settings window's model ready to show.
struct SettingsHost {
    SettingsHost() {
        desk.addScreen({0, 0, 1920, 1080}, "Studio", "uuid-studio");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("settingsAdvanced", Value(true));
        program = composeProgram(desk.platform());
        program->launch();
        program->controller().appWindows().openSettingsWindow(std::string("more"));
        desk.runLoop().advanceBy(0.3);
    }
    SettingsViewContext& context() { return *desk.settingsWindow().context(); }
    SettingsModel& model() { return context().model; }

    SimDesktop desk;
    std::unique_ptr<Program> program;
};

// Builds the root view for the window's layout and paints one frame of it.
std::unique_ptr<SettingsRootView> openAndPaint(SettingsHost& host, QImage& frame) {
    auto root = std::make_unique<SettingsRootView>(host.context());
    root->setAttribute(Qt::WA_DontShowOnScreen);
    const double width = host.desk.settingsWindow().contentWidth();
    root->resize(int(width), 760);
    root->setLayoutFor(width, 1.0);
    root->show();
    root->render(&frame);
    return root;
}

void BM_SettingsWindowFirstFrame(benchmark::State& state) {
    bench::offscreenApplication();
    SettingsHost host;
    QImage frame(900, 760, QImage::Format_ARGB32_Premultiplied);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto root = openAndPaint(host, frame);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["share_of_16.7ms"] = total / double(state.iterations()) / bench::frameOf60Hz;
}
BENCHMARK(BM_SettingsWindowFirstFrame)->Unit(benchmark::kMillisecond);

// One switch, drawn; `cold` drops the pages built before, as a changed setting does.
void pageSwitch(benchmark::State& state, bool cold) {
    bench::offscreenApplication();
    SettingsHost host;
    QImage frame(900, 760, QImage::Format_ARGB32_Premultiplied);
    auto root = openAndPaint(host, frame);
    bool more = true;
    double total = 0, building = 0;
    for (auto _ : state) {
        more = !more;
        if (cold) {
            state.PauseTiming();
            root->forgetBuiltPages();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        host.model().setPage(more ? Page::more : Page::effects);
        root->rebuildNow();
        const auto built = std::chrono::steady_clock::now();
        root->render(&frame);
        const auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double>(end - start).count();
        building += std::chrono::duration<double>(built - start).count();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["share_of_16.7ms"] = total / double(state.iterations()) / bench::frameOf60Hz;
    // The switch itself, without drawing the whole window.
    state.counters["switch_share_of_16.7ms"] = building / double(state.iterations()) / bench::frameOf60Hz;
}

void BM_SettingsPageSwitch(benchmark::State& state) { pageSwitch(state, false); }
BENCHMARK(BM_SettingsPageSwitch)->Unit(benchmark::kMillisecond);

void BM_SettingsPageSwitchCold(benchmark::State& state) { pageSwitch(state, true); }
BENCHMARK(BM_SettingsPageSwitchCold)->Unit(benchmark::kMillisecond);

void BM_SettingsWindowMemory(benchmark::State& state) {
    bench::offscreenApplication();
    SettingsHost host;
    QImage frame(900, 760, QImage::Format_ARGB32_Premultiplied);
    double added = 0, kept = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        auto root = openAndPaint(host, frame);
        added = residentBytes() - before;
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kept = residentBytes() - before;
    }
    state.counters["open_share_of_40MB"] = added / budgetBytes;
    state.counters["kept_share_of_40MB"] = kept / budgetBytes;
}
BENCHMARK(BM_SettingsWindowMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // anonymous namespace
} // namespace nokto
