/*
 * Draws a miniature desktop that goes dark and comes back in a loop, and works out the times,
 * rates and sizes this needs. drawFrame wraps the running time into the loop, gets the stage from
 * phaseAt and layers desktop, darkness and foreground in that order. While going dark, effects
 * other than instant and fade try a GPU picture first and fall back to plain drawing when none
 * comes. No state is kept here between frames; everything follows from the time passed in.
 */
#include "effects/EffectSample.h"

#include "effects/Canvas.h"
#include "effects/EffectDraw.h"
#include "effects/FXGPU.h"
#include "effects/SampleDesktopDrawing.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Seconds from the Unix epoch to 1 January 2001, the absolute clock's origin.
constexpr double referenceDate = 978307200;

double easeInOutCubic(double p) {
    if (p <= 0)
        return 0;
    if (p >= 1)
        return 1;
    if (p < 0.5)
        return 4 * p * p * p;
    return 1 - std::pow(2 - 2 * p, 3) / 2;
}

void fillAllPoints(Canvas& canvas, double W, double H, Color color) {
    CanvasPath all;
    all.addRect({0, 0, W, H});
    canvas.fill(all, color, FillRule::nonZero);
}

// The canvas's own dissolve, in cells of a thirteenth of the height, used when no GPU picture came.
void drawDissolveCells(Canvas& canvas, double W, double H, double t, double g) {
    // Rounding the counts up lets the last row and column run past the edge, so no strip stays
    // uncovered.
    const double L = std::max(H / 13, 4.0);
    const int columns = int(std::ceil(W / L)), rows = int(std::ceil(H / L));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // A cell waits up to 0.55 g, by its own hash, then grows for 0.45 g. The two add up to
            // g, so even the latest cell is full when the black phase begins.
            const double z = ((t - EffectSample::leadIn) - 0.55 * g * EffectDraw::rnd(977.0 * r + 131.0 * c)) / (0.45 * g);
            // A cell that has not started has u = -1, which makes h 1 - 2.2 + 1.2 = 0, and it is
            // skipped below. At u = 0 h is 1; shortly before, it peaks near 1.05, a slight
            // overshoot.
            const double u = z >= 0 ? std::min(z, 1.0) - 1 : -1;
            const double h = 1 + 2.2 * u * u * u + 1.2 * u * u;
            if (h <= 0.01)
                continue;
            // The extra 1.5 points make full cells overlap their neighbours, so no seams show
            // between them.
            const double side = L * std::min(h, 1.08) + 1.5;
            CanvasPath square;
            square.addRect({L * (c + 0.5) - side / 2, L * (r + 0.5) - side / 2, side, side});
            canvas.fill(square, Color{0, 0, 0, std::min(h, 1.0)}, FillRule::nonZero);
        }
}

// The going-dark phase of an effect with figures: a GPU picture when one can be had.
void drawEffectLayer(Canvas& canvas, WakeEffect effect, double W, double H, Seconds t, Seconds time, Seconds g,
                     FXGPU* gpu) {
    if (gpu && gpuKind(effect)) {
        const double longer = std::max(W, H);
        // Pixels per point: at most 2, less when the longer side would pass maxGpuSide. A sample
        // of 300 x 200 points gets 480 / 300 = 1.6, a picture of 480 x 320.
        const double k = longer < 1 ? 2 : std::min(EffectSample::maxGpuSide / longer, 2.0);
        const int w = std::max(int(std::lround(W * k)), 1), h = std::max(int(std::lround(H * k)), 1);
        // An empty result is not an error: control falls through to the plain drawing below.
        if (std::optional<Image> image = gpu->renderImage(EffectSample::gpuFrame(effect, W, H, k, t, time, g), w, h)) {
            canvas.drawImage(*image, {0, 0, W, H});
            return;
        }
    }
    if (effect == WakeEffect::dissolve) {
        drawDissolveCells(canvas, W, H, t, g);
        return;
    }
    const double progress = std::clamp((t - EffectSample::leadIn) / g, 0.0, 1.0);
    EffectDraw::draw(canvas, effect, EffectDraw::Phase::dark, W, H, EffectDraw::Scene(W, H), progress,
                     EffectSample::wakePoint(W, H), time);
}

} // namespace

// With a factor, a speed of 0.4 gives exactly the factor in seconds, and 0.8 gives twice that.
Seconds EffectSample::scaledLength(WakeEffect effect, Seconds speed) {
    if (const std::optional<DurationFactors> factors = durationFactors(effect))
        return speed / 0.4 * factors->first;
    return speed;
}

// Most stills are taken about halfway through going dark: fade with g = 1 stops at 0.7 + 0.54 =
// 1.24. Instant has nothing halfway, so its still lies 0.5 s into the black phase, which starts at
// g + 0.7.
Seconds EffectSample::timings(WakeEffect effect, Seconds seconds) {
    const double g = scaledLength(effect, seconds);
    switch (effect) {
    case WakeEffect::instant:
        return g + 1.2;
    case WakeEffect::fade:
        return leadIn + 0.54 * g;
    case WakeEffect::dissolve:
        return leadIn + 0.52 * g;
    case WakeEffect::snap:
    case WakeEffect::ink:
    case WakeEffect::blackhole:
        return leadIn + 0.48 * g;
    case WakeEffect::melt:
        return leadIn + 0.5 * g;
    case WakeEffect::tv:
    case WakeEffect::eclipse:
        return leadIn + 0.55 * g;
    }
    return leadIn;
}

// Each phase includes its start and excludes its end. With g at 0 or below, goingDark is never
// returned, so code that runs in that phase can divide by g.
EffectSample::Phase EffectSample::phaseAt(Seconds t, Seconds g) {
    if (t < leadIn)
        return Phase::leadIn;
    if (t < leadIn + g)
        return Phase::goingDark;
    if (t < leadIn + g + hold)
        return Phase::black;
    return Phase::tail;
}

int EffectSample::hostMaxFPS(int hostScreenMaxFPS, const std::vector<ScreenInfo>& screens) {
    if (hostScreenMaxFPS >= 1)
        return hostScreenMaxFPS;
    // Stays 0 when screens exist but none reports a usable rate; targetFPS then takes its branch
    // for rates below 24.
    int fastest = 0;
    for (const ScreenInfo& screen : screens)
        if (std::isfinite(screen.refreshRate))
            fastest = std::max(fastest, int(std::lround(std::clamp(screen.refreshRate, 0.0, 1000.0))));
    return screens.empty() ? 60 : fastest;
}

// N is the setting and M the screen's maximum. With M = 60, N = -1 gives 60, 0 gives 30 and 144
// gives 60.
double EffectSample::targetFPS(int N, int M) {
    if (M < 24)
        return N > 0 ? std::min(N, 24) : 24;
    if (N < 0)
        return M;
    if (N == 0)
        return std::min(M, 30);
    return std::min(N, M);
}

Seconds EffectSample::frameTime(std::optional<WallTime> startedAt, WallTime now, double fps) {
    const double elapsed = startedAt ? std::max(0.0, now - *startedAt) : now - referenceDate;
    const double R = std::max(fps, 1.0);
    // Rounds down to a frame boundary, so all moments within one frame give the same picture time:
    // at 30 fps, 1.05 s becomes 31 / 30. The floor of 1 on the rate keeps the division valid.
    return std::floor(elapsed * R) / R;
}

FXGPUFrameParams EffectSample::gpuFrame(WakeEffect effect, double W, double H, double k, Seconds t, Seconds time,
                                        Seconds g) {
    FXGPUFrameParams p;
    p.kind = gpuKind(effect).value_or(FXGPUKind::snap);
    p.dark = true;
    p.progress = (t - leadIn) / std::max(g, 0.001);
    // Without a start time, the running time counts from 2001 and is huge; the modulo keeps it
    // below 1000.
    p.elapsed = std::fmod(time, 1000.0);
    p.duration = g;
    const Point wake = wakePoint(W, H);
    // The points are scaled by k because the frame is measured in pixels, like the target
    // drawFrame's picture is rendered into.
    p.wake = {wake.x * k, wake.y * k};
    const Rect lit = litWindow(W, H);
    p.keepRect = {lit.x * k, lit.y * k, lit.width * k, lit.height * k};
    return p;
}

// The order decides: a frozen time wins over a pause, and both win over the running kinds. Instant
// and fade stay on the canvas even when a GPU renderer exists.
EffectSample::Content EffectSample::content(bool gpuRendererExists) const {
    if (frozenAt)
        return Content::frozenStill;
    if (paused)
        return Content::pausedStill;
    if (effect != WakeEffect::instant && effect != WakeEffect::fade && gpuRendererExists)
        return Content::gpuView;
    return Content::canvas;
}

} // namespace nokto

namespace nokto {

void EffectSample::drawFrame(Canvas& canvas, WakeEffect effect, double W, double H, Seconds time, Seconds speed,
                             FXGPU* gpu) {
    const double g = scaledLength(effect, speed);
    // The 2.3 s are lead-in 0.7, hold 1.1 and a tail of 0.5. With g = 0.4 the loop lasts 2.7 s, so
    // time 6.0 lands at 0.6, still in the lead-in.
    const double t = std::fmod(std::max(time, 0.0), g + 2.3);
    drawSampleDesktop(canvas, W, H);
    const Phase phase = phaseAt(t, g);
    // Black from the start of going dark, so it lasts g longer than the hold.
    if (effect == WakeEffect::instant) {
        if (phase == Phase::goingDark || phase == Phase::black)
            fillAllPoints(canvas, W, H, Color::black());
    } else if (effect == WakeEffect::fade) {
        if (phase == Phase::goingDark) {
            const double opacity = easeInOutCubic((t - leadIn) / g);
            if (opacity > 0)
                fillAllPoints(canvas, W, H, Color{0, 0, 0, opacity});
        } else if (phase == Phase::black) {
            fillAllPoints(canvas, W, H, Color::black());
        }
    } else if (phase == Phase::black) {
        fillAllPoints(canvas, W, H, Color::black());
    } else if (phase == Phase::goingDark) {
        drawEffectLayer(canvas, effect, W, H, t, time, g, gpu);
    }
    // Comes last so that the darkness does not cover it. It gets both the loop time and the
    // unwrapped time.
    drawSampleForeground(canvas, W, H, t, time, leadIn, hold, g);
}

} // namespace nokto
