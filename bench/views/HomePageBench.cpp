// One repaint of the home page with the orb live, at 600 × 800 points and scale 2, against the 16.7 ms frame
// of a 60 Hz display. And one second of the countdown on the home page left alone, its sky stilled, as the
// window shows it (the program's second, the orb's small redraw and its upload), against the 1 ms a second
// that makes a tenth of a per cent of a core.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "settings/AppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "ViewBenchSupport.h"
#include "ui/ViewEnvironment.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace nokto {
namespace {
namespace home_page_bench {

// The program on a screen of 1920 × 1080, past its first run, with its settings window open on the home page.
struct HomeOpen {
    SimDesktop desk;
    std::unique_ptr<Program> program;

    HomeOpen() {
        desk.addScreen({0, 0, 1920, 1080}, "Studio", "uuid-studio");
        desk.defaults().set("onboarded", Value(true));
        program = composeProgram(desk.platform());
        program->launch();
        program->controller().appWindows().openSettingsWindow(std::string("home"));
        desk.runLoop().advanceBy(0.3);
    }
};

void BM_HomePageRepaintAtScale2(benchmark::State& state) {
    bench::offscreenApplication();
    HomeOpen home;
    SimDesktop& desk = home.desk;
    auto root = std::make_unique<SettingsRootView>(*desk.settingsWindow().context());
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->setLayoutFor(600, 2.0);
    root->resize(1200, 1600);
    root->show();
    root->rebuildNow();
    QCoreApplication::processEvents();
    QImage frame(1200, 1600, QImage::Format_ARGB32_Premultiplied);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        root->render(&frame);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = total / double(state.iterations());
    state.counters["ms"] = perFrame * 1000;
    state.counters["of_60Hz_frame"] = perFrame / bench::frameOf60Hz;
    root.reset();
}
BENCHMARK(BM_HomePageRepaintAtScale2)->Unit(benchmark::kMillisecond);

// One second of the program's time passing, as its timers see it.
[[gnu::noinline]] void countdownSecond(SimDesktop& desk) {
    desk.runLoop().advanceBy(1);
    QCoreApplication::processEvents();
}

void BM_HomeCountdownSecond(benchmark::State& state) {
    bench::offscreenApplication();
    HomeOpen home;
    SimDesktop& desk = home.desk;
    auto root = std::make_unique<SettingsRootView>(*desk.settingsWindow().context());
    // The views' motion on the desktop's clock: the sky stills as the seconds pass.
    ViewEnvironment::modify(root.get(), [&desk](EnvironmentOverrides& o) { o.clock = &desk.runLoop(); });
    const double width = desk.settingsWindow().contentWidth();
    root->setLayoutFor(width, 1.0);
    root->resize(int(width), 760);
    root->show();
    root->rebuildNow();
    // Left alone until the sky stills, then on to a second's start.
    for (int i = 0; i < 40; ++i) {
        desk.runLoop().advanceBy(0.5);
        QCoreApplication::processEvents();
    }
    // A second apart, the caches hold other programs' memory: each second starts from cold ones.
    std::vector<char> elsewhere(64 << 20);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < elsewhere.size(); i += 64)
            elsewhere[i] = char(elsewhere[i] + 1);
        benchmark::DoNotOptimize(elsewhere.data());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        countdownSecond(desk);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perSecond = total / double(state.iterations());
    state.counters["ms"] = perSecond * 1000;
    state.counters["share_of_1ms"] = perSecond / 0.001;
    root.reset();
}
BENCHMARK(BM_HomeCountdownSecond)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
} // anonymous namespace
} // namespace nokto
