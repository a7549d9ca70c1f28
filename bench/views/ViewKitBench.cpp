// Frames of the view kit at scale 2, each reported as a share of the 8.3 ms frame of a 120 Hz display:
// one frame of the smoothness witness while it moves, one frame of the tick ruler during a drag, and one
// blurred shadow drawn cold (blurred anew) and from the cache.
#include "ui/BlurCache.h"
#include "ui/FerroTickRuler.h"
#include "ui/LiveSmoothnessWitness.h"
#include "ui/Shapes.h"
#include "ui/ViewEnvironment.h"
#include "ViewBenchSupport.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>


namespace nokto {
namespace {
namespace view_kit_bench {

// Measures how long widgets and a shadow take to paint into offscreen images. Each benchmark first
// makes sure the application object exists, since no widget can be built before it, and then sets
// up its widget or image once, outside the timing. Only the body given to timeFrames is timed, and
// its mean is divided by 1/120 s, so a mean of 1 ms is reported as 0.12. The two shadow benchmarks
// share one process-wide cache, so each puts it into the state it needs.
constexpr double scale = 2;

void atScale(QWidget& w) {
    ViewEnvironment::modify(&w, [](EnvironmentOverrides& o) { o.scale = scale; });
}

void BM_WitnessFrame(benchmark::State& state) {
    bench::offscreenApplication();
    LiveSmoothnessWitness witness(120, true);
    atScale(witness);
    // expandedTo takes the larger value of each dimension, so the frame is at least 600 × 132.
    witness.resize(witness.sizeHint().expandedTo(QSize(600, 132)));
    QImage frame(witness.size(), QImage::Format_ARGB32_Premultiplied);
    bench::timeFrames(state, bench::frameOf120Hz, [&] {
        witness.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    });
}
BENCHMARK(BM_WitnessFrame);

void BM_TickRulerDragFrame(benchmark::State& state) {
    bench::offscreenApplication();
    const std::vector<ValueStop> stops{{5, "5 min"}, {15, "15 min"}, {30, "30 min"}, {60, "1 h"}, {120, "2 h"}, {-1, "Never"}};
    FerroTickRuler ruler("Black out after", stops, 15, [](double) {});
    atScale(ruler);
    ruler.resize(680, ruler.sizeHint().height());
    QImage frame(ruler.size(), QImage::Format_ARGB32_Premultiplied);
    // Sent once and never released, so the later moves arrive with the left button held.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 30), QPointF(40, 30), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ruler, &press);
    double x = 40;
    bench::timeFrames(state, bench::frameOf120Hz, [&] {
        // From 40 in steps of 7, x reaches 642 on the 86th frame and returns to 40 on the next,
        // within the ruler's width of 680.
        x = x > 640 ? 40 : x + 7;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 30), QPointF(x, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers synchronously, so the move is handled before the render below.
        QCoreApplication::sendEvent(&ruler, &move);
        ruler.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    });
}
BENCHMARK(BM_TickRulerDragFrame);

void drawCardShadow(QImage& target) {
    QPainter p(&target);
    p.scale(scale, scale);
    // At scale 2 the rectangle covers pixels 80 to 520 across and 80 to 156 down, which leaves the
    // blur at least 80 pixels on every side.
    BlurCache::shared().drawShadow(p, Shapes::continuousRect(QRectF(40, 40, 220, 38), 19), QColor(255, 255, 255, 64), 12,
                                   {}, scale);
}

void BM_BlurredShadowCold(benchmark::State& state) {
    bench::offscreenApplication();
    QImage target(640, 240, QImage::Format_ARGB32_Premultiplied);
    bench::timeFrames(state, bench::frameOf120Hz, [&] {
        // Clearing is inside the timed body, so its cost counts too.
        BlurCache::shared().clear();
        drawCardShadow(target);
    });
}
BENCHMARK(BM_BlurredShadowCold);

void BM_BlurredShadowCached(benchmark::State& state) {
    bench::offscreenApplication();
    QImage target(640, 240, QImage::Format_ARGB32_Premultiplied);
    // Fills the cache before timing, whichever benchmark ran earlier.
    drawCardShadow(target);
    bench::timeFrames(state, bench::frameOf120Hz, [&] { drawCardShadow(target); });
}
BENCHMARK(BM_BlurredShadowCached);

} // namespace
} // anonymous namespace
} // namespace nokto
