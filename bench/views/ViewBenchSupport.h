#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace nokto::bench {

constexpr double frameOf60Hz = 1.0 / 60;
constexpr double frameOf120Hz = 1.0 / 120;

// The process's one application object, offscreen: made by whichever view benchmark runs first, since Qt
// allows one per process.
inline QApplication& offscreenApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Times each iteration's body and reports the mean as a share of a frame of `frameSeconds`, in the counter
// "share_of_16.7ms" or "share_of_8.3ms".
template <class Body>
void timeFrames(benchmark::State& state, double frameSeconds, Body body) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const std::string counter = frameSeconds == frameOf120Hz ? "share_of_8.3ms" : "share_of_16.7ms";
    state.counters[counter] = total / double(state.iterations()) / frameSeconds;
}

} // namespace nokto::bench
