// One frame of each mode film at 640 × 400 points and scale 2, reported as a share of the 16.7 ms frame of a
// 60 Hz display (the backdrop comes from its cache, as in every frame but the first), and the memory a full
// backdrop cache holds: 25 images within its 4-megapixel limit.
#include "films/view/FilmDeskCache.h"
#include "films/view/FilmPainter.h"
#include "ViewBenchSupport.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

namespace nokto {
namespace {
namespace film_bench {

void filmFrame(benchmark::State& state, ModeFilmKind kind) {
    bench::offscreenApplication();
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    double t = filmPosterTime(kind);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        FilmPainter::draw(p, kind, 640, 400, t, "en");
        p.end();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t += 1.0 / 60;
    }
    state.counters["share_of_16.7ms"] = total / double(state.iterations()) / bench::frameOf60Hz;
}

void fullBackdropCache(benchmark::State& state) {
    bench::offscreenApplication();
    QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        FilmDeskCache::shared().clear();
        QPainter p(&target);
        // 25 sizes of a resized settings window whose pictures add up to just under the pixel limit.
        for (int i = 0; i < 25; ++i)
            FilmDeskCache::shared().draw(p, 400 + i, 250);
    }
    state.counters["images"] = double(FilmDeskCache::shared().size());
    state.counters["resident_bytes"] = FilmDeskCache::shared().pixelTotal() * 4;
    FilmDeskCache::shared().clear();
}

const bool registered = [] {
    for (ModeFilmKind kind : allModeFilmKinds)
        benchmark::RegisterBenchmark(("FilmFrame/" + std::string(rawValue(kind))).c_str(),
                                     [kind](benchmark::State& state) { filmFrame(state, kind); })
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FilmBackdropCacheFull", fullBackdropCache)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
} // anonymous namespace
} // namespace nokto
