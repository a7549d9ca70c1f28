#include "activity/ActivityMonitoring.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "overlay/BlackOverlay.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace news_bench {

// The news side's two recurring passes on the simulated desktop, as fractions of the 50 ms fast tick
// ("tickFraction"): one comparison of a badge read with 50 watched apps, and one peek pass over 20 windows
// lit for news.
struct NewsScene {
    struct ShownBlack : NoBlackOverlay {
        bool isShown() const override { return true; }
    };

    SimDesktop desk;
    ShownBlack black;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    News* news = nullptr;

    NewsScene() {
        desk.addScreen({0, 0, 1920, 1080});
        std::string watched;
        for (int i = 0; i < 50; ++i)
            watched += "org.example.Chat" + std::to_string(i) + "\n";
        desk.defaults().set("wakeForMessages", Value(true));
        desk.defaults().set("messageApps", Value(watched));
        program = composeProgram(desk.platform(), {.overlay = &black});
        controller = &program->controller();
        news = &dynamic_cast<ActivityMonitoring&>(controller->activity()).news();
    }
};

void reportTickFraction(benchmark::State& state, double seconds) {
    state.counters["tickFraction"] = seconds / static_cast<double>(state.iterations()) / 0.050;
}

void BM_NewsBadgeComparison(benchmark::State& state) {
    NewsScene scene;
    NewsWatcher& watcher = scene.news->watcher();
    std::map<std::string, int> read;
    for (int i = 0; i < 50; ++i)
        read["org.example.Chat" + std::to_string(i)] = i % 7;
    watcher.detectRises(read, watcher.round, [](const std::string&, const std::string&) {}); // the baseline
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        watcher.detectRises(read, watcher.round, [](const std::string&, const std::string&) {});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportTickFraction(state, seconds);
}
BENCHMARK(BM_NewsBadgeComparison);

void BM_NewsPeekPass(benchmark::State& state) {
    NewsScene scene;
    Controller& c = *scene.controller;
    scene.desk.addApp({500, "org.example.Chat0", "Chat", "", 0, ActivationPolicy::regular});
    scene.desk.activateApp(500);
    scene.desk.runLoop().advanceBy(0.1);
    for (int i = 0; i < 20; ++i) {
        SimWindowSpec spec;
        spec.pid = 500;
        spec.owner = "Chat";
        spec.bounds = {double(i * 90), double(i * 40), 400, 300};
        scene.desk.addWindow(spec);
    }
    c.withWindowSceneUnmaintained([&] {
        for (const WindowInfo& w : c.sceneWindows()) {
            c.lighting.newsLit.push_back(w);
            scene.news->state().newsSticky.insert(w.id); // stays lit pass after pass: its app stays in front
        }
    });
    double seconds = 0;
    // The pass inside one open scene, as the maintenance pass runs it.
    c.withWindowSceneUnmaintained([&] {
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            scene.news->newsUnattendedPeek();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    });
    if (c.lighting.newsLit.size() != 20)
        state.SkipWithError("the peek darkened windows");
    reportTickFraction(state, seconds);
}
BENCHMARK(BM_NewsPeekPass);

} // namespace
} // anonymous namespace
} // namespace nokto
