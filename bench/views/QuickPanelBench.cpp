// One refresh of the open quick panel, reported as a share of the 16.7 ms frame of a 60 Hz display: the
// hub's snapshot, the model's update, the view's layout and an offscreen paint of the full panel (black with a
// kept app, an update and a notice: all ten sections). The snapshot changes on every refresh, as a running
// rest's seconds do.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "status/StatusPopoverController.h"
#include "status/view/StatusPopoverView.h"
#include "ViewBenchSupport.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace quick_panel_bench {

void BM_QuickPanelRefresh(benchmark::State& state) {
    bench::offscreenApplication();
    SimDesktop desk;
    desk.addScreen({0, 0, 1440, 900}, "Main", "uuid-main");
    desk.input().setTrusted(false);
    desk.defaults().set("onboarded", Value(true));
    desk.defaults().set("videoOnly", Value(true));
    std::unique_ptr<Program> program = composeProgram(desk.platform());
    program->launch();
    desk.runLoop().advanceBy(0.1);
    StatusPopoverController& panel = *program->quickPanel();
    StatusPopoverView::Sources sources{[] { return StatusPopoverUpdateState{"2.1", std::nullopt, std::nullopt, false}; },
                                       [] { return std::optional<std::string>(); }, [] { return std::string("en"); }};
    StatusPopoverView view(panel.model(), panel.viewActions(), sources);
    desk.quickPanelWindow().onLayout([&] { view.relayout(); });
    Controller& c = program->controller();
    desk.addApp({4100, "org.player", "Player", "/usr/bin/player", 0, ActivationPolicy::regular});
    const std::uint32_t player = desk.addWindow({4100, "Player", "Player window", {100, 100, 400, 300}});
    c.performBlackOutNow();
    desk.runLoop().advanceBy(1.0);
    panel.showStandalone();
    QImage frame(340, 900, QImage::Format_ARGB32_Premultiplied);
    double total = 0;
    for (auto _ : state) {
        desk.runLoop().advanceBy(1.0); // the refresh timer fires once and the rested seconds move on
        c.lighting.kept = WindowInfo{player, 4100, "Player", {100, 100, 400, 300}, 0};
        const auto start = std::chrono::steady_clock::now();
        panel.refresh();
        view.resize(340, view.preferredHeight());
        frame.fill(Qt::transparent);
        view.render(&frame);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["share_of_16.7ms"] = total / double(state.iterations()) / bench::frameOf60Hz;
}
BENCHMARK(BM_QuickPanelRefresh)->Unit(benchmark::kMillisecond);

} // namespace
} // anonymous namespace
} // namespace nokto
