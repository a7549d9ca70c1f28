// One repaint of the home page with the orb live, at 600 × 800 points and scale 2, against the 16.7 ms frame
// of a 60 Hz display.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "settings/AppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "ViewBenchSupport.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace nokto {
namespace {
namespace home_page_bench {

void BM_HomePageRepaintAtScale2(benchmark::State& state) {
    bench::offscreenApplication();
    SimDesktop desk;
    desk.addScreen({0, 0, 1920, 1080}, "Studio", "uuid-studio");
    desk.defaults().set("onboarded", Value(true));
    std::unique_ptr<Program> program = composeProgram(desk.platform());
    program->launch();
    program->controller().appWindows().openSettingsWindow(std::string("home"));
    desk.runLoop().advanceBy(0.3);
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
    program.reset();
}
BENCHMARK(BM_HomePageRepaintAtScale2)->Unit(benchmark::kMillisecond);

} // namespace
} // anonymous namespace
} // namespace nokto
