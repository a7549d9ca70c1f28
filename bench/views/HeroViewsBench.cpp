// Frames of the settings window's hero at 900 × 760 points and scale 2, each reported as a share of the
// 8.3 ms frame of a 120 Hz display: one frame of the star-field sky with 320 stars twinkling and sparks
// swollen near the pointer, and one frame of the orb button with its halo, bezel and progress ring while the
// pointer turns its ticks. The first frame, which blurs the glows once for the view's life, is left out.
#include "ViewBenchSupport.h"
#include "backends/sim/SimRunLoop.h"
#include "settings/home/OrbButton.h"
#include "settings/StatsModel.h"
#include "ui/Sky.h"
#include "ui/SkyStarsView.h"
#include "ui/ViewEnvironment.h"

#include <QHoverEvent>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

namespace nokto {
namespace {
namespace hero_views_bench {

constexpr double scale = 2;
const QSize frameSize(900, 760);

// A shown (not on screen) host of 900 × 760 points at scale 2 on a virtual clock.
struct FrameHost {
    FrameHost() {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        ViewEnvironment::modify(&host, [this](EnvironmentOverrides& o) {
            o.scale = scale;
            o.clock = &clock;
        });
        host.resize(frameSize * scale);
        host.show();
    }
    QApplication& app = bench::offscreenApplication(); // before any widget
    SimRunLoop clock;
    QWidget host;
    QImage frame{frameSize * scale, QImage::Format_ARGB32_Premultiplied};
};

void BM_SkyFrame(benchmark::State& state) {
    FrameHost h;
    Sky sky({.count = 320, .moving = true, .fps = 120}, {}, &h.host);
    sky.resize(frameSize * scale);
    sky.show();
    SkyStarsView* stars = sky.liveStars();
    h.clock.advanceBy(1);
    stars->pointerReaction(QPointF(450, 380));
    h.clock.advanceBy(0.3); // sparks half way through their swell
    sky.render(&h.frame); // the glows of the stars and sparks are blurred once, on the first frame
    bench::timeFrames(state, bench::frameOf120Hz, [&] {
        h.clock.advanceBy(bench::frameOf120Hz / 100); // the twinkles move; the sparks stay mid-swell
        sky.render(&h.frame);
        benchmark::DoNotOptimize(h.frame.constBits());
    });
    state.counters["stars"] = stars->starCount();
    state.counters["sparks"] = double(stars->swollen().size());
}
BENCHMARK(BM_SkyFrame);

void BM_OrbButtonFrame(benchmark::State& state) {
    FrameHost h;
    StatsModel stats;
    stats.setLeft(65);
    stats.setProgress(0.4);
    OrbButton button(stats, HeroState::ready, 160, std::nullopt, [] {}, &h.host);
    button.resize(button.sizeHint());
    button.show();
    const QPoint at((h.frame.width() - button.width()) / 2, (h.frame.height() - button.height()) / 2);
    button.render(&h.frame, at); // the halo, glow and grain are made once, on the first frame
    double angle = 0;
    bench::timeFrames(state, bench::frameOf120Hz, [&] {
        // The pointer circles the button, so each frame draws the bezel anew.
        angle += 0.05;
        h.clock.advanceBy(1.0 / 60);
        const QRectF square = button.buttonRect();
        const QPointF p = (square.center() + QPointF(std::cos(angle), std::sin(angle)) * 0.4 * square.width()) * scale;
        QHoverEvent move(QEvent::HoverMove, p, button.mapToGlobal(p), p);
        QCoreApplication::sendEvent(&button, &move);
        button.render(&h.frame, at);
        benchmark::DoNotOptimize(h.frame.constBits());
    });
}
BENCHMARK(BM_OrbButtonFrame);

} // namespace
} // anonymous namespace
} // namespace nokto
