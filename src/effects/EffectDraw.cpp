/*
 * Paints one frame of a screen transition, to black or back from it, from a progress value between
 * 0 and 1. draw limits the progress and hands it to one routine per effect; the dark phase builds
 * the black up and the light phase takes it away. Frames keep no state between calls: motion comes
 * from the progress, a time argument and pseudo-random values fixed per cell. The cell grid of a
 * Scene is worked out once for a given size and then shared by dissolve and snap. Each routine
 * only adds paint over what the canvas holds, so the black and its highlights depend on the order
 * of drawing.
 */
#include "effects/EffectDraw.h"

#include "effects/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace nokto {

namespace {

using std::numbers::pi;

// Floor rather than truncation, so negative input also lands in the 0...1 range: -0.25 gives 0.75.
double fract(double x) { return x - std::floor(x); }
double unitClamped(double x) { return std::clamp(x, 0.0, 1.0); }

constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
constexpr Color rgb(double r, double g, double b, double alpha) { return {r, g, b, alpha}; }

// How far the black has come. At either end the frame is settled here (left clear, or filled black) and
// nothing is returned.
std::optional<double> blackProgress(Canvas& canvas, EffectDraw::Phase phase, double t) {
    // The light phase runs the same shape backwards: t = 0.2 there looks like t = 0.8 in the dark
    // phase.
    const double p = phase == EffectDraw::Phase::dark ? t : 1 - t;
    if (p <= 0.001)
        return std::nullopt;
    if (p >= 0.999) {
        canvas.fillAll(black());
        return std::nullopt;
    }
    return p;
}

} // namespace

// A hash rather than a generator: the same n gives the same value, so a cell behaves alike in each
// frame without anything being stored.
double EffectDraw::rnd(double n) { return fract(std::sin(n * 12.9898) * 43758.5453); }

// Input outside 0...1 is held at the ends, which ink relies on for blobs that have not started.
// 0.25 gives 0.0625 and 0.75 gives 0.9375.
double EffectDraw::easeInOutCubic(double x) {
    if (x < 0)
        return 0;
    if (x >= 1)
        return 1;
    if (x < 0.5)
        return 4 * x * x * x;
    const double u = 2 - 2 * x;
    return 1 - u * u * u / 2;
}

// Does not limit its input, so callers pass values already within 0...1.
double EffectDraw::smoothstep(double x) { return x * x * (3 - 2 * x); }

// Sizes below 1 are raised to 1, which keeps the divisions by W and H valid. Cells are a fiftieth
// of the height but at least 3 units, which bounds their number on small screens.
EffectDraw::Scene::Scene(double width, double height)
    : W(std::max(width, 1.0)), H(std::max(height, 1.0)), cs(std::max(H / 50, 3.0)) {
    // Rounding up adds a last column that may reach past the edge: at 1920 by 1080 a cell is 21.6
    // wide and 89 columns are needed.
    const int columns = int(std::ceil(W / cs));
    const int rows = int(std::ceil(H / cs));
    cells.reserve(std::size_t(columns) * std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const double x = cs * j, y = cs * i;
            const double G = x / W, Y = y / H;
            // Different multipliers give each cell three unrelated values from the same row and
            // column.
            const double h1 = rnd(977.0 * i + 131.0 * j);
            const double h2 = rnd(311.0 * i + 719.0 * j + 7);
            const double h3 = rnd(53.0 * i + 389.0 * j + 3);
            // Grows from left to right with a wave, so snapping sweeps across with some randomness.
            const double wave = 0.25 * std::sin(11 * Y - 3 * G) + 0.25 * std::sin(4 * Y + 9 * G) + 0.5;
            // The three parts are each at most 1 and weighted 0.2, 0.5 and 0.3, so s stays within
            // 0...0.62. snap gives a cell 0.38 of the run after s, so even the last one finishes
            // by t = 1.
            const double s = (h1 * 0.2 + G * 0.5 + wave * 0.3) * 0.62;
            cells.push_back({x, y, s, h2, h3});
        }
    }
}

void EffectDraw::draw(Canvas& canvas, WakeEffect effect, Phase phase, double W, double H, const Scene& scene,
                      double progress, Point wake, double time) {
    // NaN has to be caught first, because clamping would pass it through.
    const double t = std::isnan(progress) ? 0.0 : unitClamped(progress);
    switch (effect) {
    case WakeEffect::instant:
        if (phase == Phase::dark)
            canvas.fillAll(black());
        return;
    case WakeEffect::fade: {
        // Squaring makes the black come slowly and leave quickly at first: half way through either
        // phase its alpha is 0.25.
        const double a = phase == Phase::dark ? t : 1 - t;
        canvas.fillAll(black(a * a));
        return;
    }
    case WakeEffect::dissolve:
        dissolve(canvas, scene, phase, t);
        return;
    case WakeEffect::snap:
        snap(canvas, scene.cells, phase, W, H, scene.cs, t);
        return;
    case WakeEffect::melt:
        melt(canvas, phase, W, H, t);
        return;
    case WakeEffect::tv:
        tv(canvas, phase, W, H, t);
        return;
    case WakeEffect::ink:
        ink(canvas, phase, W, H, t, time);
        return;
    case WakeEffect::eclipse:
        eclipse(canvas, phase, W, H, t, wake.x, wake.y);
        return;
    case WakeEffect::blackhole:
        blackhole(canvas, phase, W, H, t, wake.x, wake.y, time);
        return;
    }
}

void EffectDraw::dissolve(Canvas& canvas, const Scene& scene, Phase phase, double t) {
    // The frames that are wholly black are painted as one rectangle instead of cell by cell.
    if ((phase == Phase::dark && t >= 1) || (phase == Phase::light && t <= 0)) {
        canvas.fillAll(black());
        return;
    }
    const double cs = scene.cs;
    for (const Cell& cell : scene.cells) {
        // Each cell waits for up to 0.55 of the run and then takes 0.45, so it is done by t = 1.
        // With h2 = 0.4 it starts at 0.22 and ends at 0.67.
        const double b = std::max((t - 0.55 * cell.h2) / 0.45, 0.0);
        const double a = std::min(b, 1.0);
        double alpha = 0, e = 0;
        if (phase == Phase::dark) {
            alpha = a;
            const double bb = b < 1 ? b - 1 : 0.0; // ease out with a slight overshoot
            // Runs from 0 at b = 0 to 1 at b = 1, passing above 1 on the way: b = 0.75 gives about
            // 1.04. The peak is near 1.05.
            e = 1 + 2.2 * bb * bb * bb + 1.2 * bb * bb;
        } else {
            // The square shrinks late while its alpha falls evenly: at a = 0.5 it still has 0.875
            // of its size but half its strength.
            e = 1 - a * a * a;
            alpha = 1 - a;
        }
        if (alpha <= 0)
            continue;
        // A square at full size or more gets one extra pixel, half on each side through the
        // centring below, so neighbours overlap and no gaps show between them.
        const double side = cs * std::min(e, 1.08) + (e >= 1 ? 1.0 : 0.0);
        const double offset = (cs - side) / 2;
        canvas.fillRect({cell.x + offset, cell.y + offset, side, side}, black(alpha));
    }
}

void EffectDraw::snap(Canvas& canvas, const std::vector<Cell>& cells, Phase phase, double W, double H, double cs,
                      double t) {
    // Points into `cells`, which must stay unchanged until the specks are drawn.
    struct Speck {
        double w;
        const Cell* cell;
    };
    std::vector<Speck> specks;
    CanvasPath squares;
    for (const Cell& cell : cells) {
        // Left without an upper limit so that u >= 1 marks a finished cell; v is the limited
        // value.
        const double u = std::max((t - cell.s) / 0.38, 0.0);
        const double v = std::min(u, 1.0);
        // A cell flips at the moment its turn comes: to black in the dark phase, to clear in the
        // light phase. The speck drawn over it carries the motion.
        const bool black = phase == Phase::dark ? v > 0 : v == 0;
        // The extra 0.6 makes neighbouring squares overlap.
        if (black)
            squares.addRect({cell.x, cell.y, cs + 0.6, cs + 0.6});
        if (u > 0 && u < 1)
            specks.push_back({u, &cell});
    }
    // One fill, so neighbouring squares join without seams.
    canvas.fill(squares, black(), FillRule::nonZero);

    for (const Speck& speck : specks) {
        const double w = speck.w;
        const Cell& c = *speck.cell;
        const double m = 1 - std::min(w, 1.0);
        // The rest of the drift still to come. It falls quickly at first: at w = 0.5 it is 0.125,
        // so the speck has already gone 87.5% of its way.
        const double A = w < 0 ? 1.0 : m * m * m;
        Color color;
        if (phase == Phase::dark) {
            const double f = 0.2 + 0.22 * c.h3;
            color = rgb(f, 0.85 * f, 0.75 * f, 1 - w);
        } else if (c.h2 > 0.88) {
            color = rgb(1, 0.54, 0.24, 0.95 * (1 - w)); // an ember
        } else {
            const double f = 0.15 + 0.18 * c.h3;
            color = rgb(f, 0.85 * f, 0.75 * f, 0.95 * (1 - w));
        }
        // Shrinks to 35% of a cell by the end, when the alpha reaches 0.
        const double side = cs * (1 - 0.65 * w);
        // Specks drift right and up while they shrink and fade.
        const double x = c.x + W * (0.1 + 0.3 * c.h2) * (1 - A) + 1.6 * cs * std::sin(6 * w + 9 * c.h3);
        const double y = c.y + cs * std::cos(5 * w + 7 * c.h2) - (1 - A) * (0.04 + 0.32 * c.h3) * H;
        canvas.fillRect({x, y, side, side}, color);
    }
}

void EffectDraw::melt(Canvas& canvas, Phase phase, double W, double H, double t) {
    const auto progress = blackProgress(canvas, phase, t);
    if (!progress)
        return;
    const double p = *progress;
    const double e = easeInOutCubic(p);
    // About 160 points down the edge, but never closer together than 2 units.
    const double step = std::max(H / 160, 2.0);
    const double limit = H + step;
    // The wave below reaches up to 0.17 W behind the front; the front runs that much further, so at the end
    // the black has crossed the whole width instead of leaving a strip on the right edge.
    const double front = (1.17 * W + 0.35 * H) * e - 0.2 * H;
    std::vector<Point> points;
    for (double y = 0; y <= limit; y += step) {
        const double Y = y / std::max(H, 1.0);
        const double d = 2 * std::fabs(Y - 0.5);
        // d is 0 at mid-height and 1 at the top and bottom, so the front runs ahead there by up to
        // 0.06 W. The two sines use different frequencies and move in opposite directions as p
        // grows.
        double x = front + W * (0.1 * std::sin(3 * p + 19 * Y) + 0.07 * std::sin(37 * Y - 4.5 * p) + 0.06 * d * d);
        // Points still left of the screen collapse onto its edge and enclose no area. The loop
        // runs one step past H, and limiting y makes the last point sit on the bottom edge.
        x = std::clamp(x, 0.0, W);
        points.push_back({x, std::min(y, H)});
    }
    CanvasPath body;
    // Closes the front line along the left edge, so the area behind it becomes black.
    body.moveTo({0, 0});
    for (const Point& pt : points)
        body.lineTo(pt);
    body.lineTo({0, H});
    body.close();
    canvas.fill(body, black(), FillRule::nonZero);

    // A sheen on the front that fades over the last stretch.
    const double k = 1 - std::max(p - 0.85, 0.0) / 0.15;
    // Holds 0.24 until p = 0.85 and then falls in a straight line to 0 at p = 1; at p = 0.91 it is
    // 0.144.
    const double alpha = k >= 1 ? 0.24 : (k >= 0 ? 0.24 * k : 0.0);
    if (k >= 0 && alpha > 0.005 && !points.empty()) {
        CanvasPath sheen;
        // An open line along the front only; stroking `body` would outline the screen edges too.
        sheen.moveTo(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            sheen.lineTo(points[i]);
        canvas.stroke(sheen, rgb(0.78, 0.86, 0.96, alpha), std::max(H / 500, 1.2));
    }
}

void EffectDraw::tv(Canvas& canvas, Phase phase, double W, double H, double t) {
    const auto progress = blackProgress(canvas, phase, t);
    if (!progress)
        return;
    const double p = *progress;
    const double e = easeInOutCubic(p);
    // An octagon's sides lie at 0.924 of its radius, so 0.56 of the diagonal puts them at about
    // 0.517. That is just beyond the corners, and the opening starts out larger than the screen.
    const double r = std::hypot(W, H) * 0.56 * std::pow(std::max(1 - e, 0.0), 1.24);
    const double a = 0.66 * e;
    std::vector<Point> octagon;
    for (int k = 0; k < 8; ++k) {
        const double angle = a + k * pi / 4;
        octagon.push_back({W / 2 + r * std::cos(angle), H / 2 + r * std::sin(angle)});
    }
    CanvasPath shutter;
    // Under the even-odd rule the octagon is a hole in the black rectangle. Once it is half a unit
    // or less it is left out and the screen is black.
    shutter.addRect({0, 0, W, H});
    if (r > 0.5)
        shutter.addPolygon(octagon);
    canvas.fill(shutter, black(), FillRule::evenOdd);

    // The rim is brightest half way, at 0.9, and the second factor takes it to 0 as e goes from
    // 0.9 to 1. At e = 0.95 about 0.18 is left.
    const double alpha = (0.25 + 0.65 * std::sin(pi * e)) * (1 - std::clamp((e - 0.9) / 0.1, 0.0, 1.0));
    if (alpha > 0.01 && r > 0.5) {
        CanvasPath rim;
        rim.addPolygon(octagon);
        canvas.stroke(rim, rgb(0.76, 0.87, 1.0, alpha), std::max(H / 480, 1.2));
    }
}

void EffectDraw::ink(Canvas& canvas, Phase phase, double W, double H, double t, double time) {
    static constexpr std::array<Point, 6> sites = {
        {{0.18, 0.30}, {0.72, 0.22}, {0.45, 0.75}, {0.90, 0.72}, {0.08, 0.86}, {0.55, 0.42}}};
    const double R = std::hypot(W, H) * 0.62;
    const double e0 = std::max(0.025 * H, 4.0);
    // Opposite signs in the two waves below make the ripples travel round the blob in opposite
    // directions as time passes.
    const double c1 = 0.6 * time, c2 = 0.9 * time;
    CanvasPath holes, rims;
    for (int k = 0; k < 6; ++k) {
        const Point centre{W * sites[std::size_t(k)].x, H * sites[std::size_t(k)].y};
        // Blob k waits until t = 0.07 k, yet each reaches q = 1 at t = 1. The last starts at 0.35
        // and is half way at 0.675. Before its start q is negative, which both branches treat as
        // 0.
        const double q = (t - 0.07 * k) / (1 - 0.07 * k);
        double radius = 0;
        if (phase == Phase::dark) {
            // The pseudo-random factor lies between 0.85 and 1.15, so the blobs grow to different
            // sizes.
            radius = R * (0.85 + 0.3 * rnd(k + 2)) * easeInOutCubic(q);
        } else {
            const double m = 1 - unitClamped(q);
            radius = 1.15 * R * m * m * m;
        }
        if (radius <= 0.5)
            continue;
        std::vector<Point> hole, rim;
        for (int i = 0; i <= 64; ++i) {
            const double th = 2 * pi * i / 64;
            // The angle is multiplied by whole numbers only, so the outline meets itself after a
            // full turn. The ripples change the radius by at most 26%.
            const double w = radius * (1 + 0.14 * std::sin(c1 + 1.7 * k + 3 * th) +
                                       0.08 * std::sin(2.3 * k + 7 * th - c2) + 0.04 * std::sin(13 * th + k));
            hole.push_back({centre.x + w * std::cos(th), centre.y + w * std::sin(th)});
            rim.push_back({centre.x + (w + e0) * std::cos(th), centre.y + (w + e0) * std::sin(th)});
        }
        holes.addPolygon(hole);
        rims.addPolygon(rim);
    }
    // The glow dies over the last stretch in both phases.
    const double g = unitClamped(1 - std::max(t - 0.82, 0.0) / 0.18);
    // The brown goes under the black, so of each blob only a band e0 wide stays visible around it.
    // Despite their name, `holes` are the black areas, and the non-zero rule lets overlapping ones
    // merge.
    if (g > 0.01)
        canvas.fill(rims, rgb(0.36, 0.16, 0.04, 0.42 * g), FillRule::nonZero);
    canvas.fill(holes, black(), FillRule::nonZero);
    if (g > 0.01) {
        // The shadow stays on the canvas until it is cleared, so it is set just for this stroke.
        canvas.setShadow(std::min(0.025 * H, 18.0), rgb(1.0, 0.45, 0.06, 0.9 * g));
        canvas.stroke(holes, rgb(1.0, 0.68, 0.22, 0.95 * g), std::max(0.006 * H, 1.5));
        canvas.clearShadow();
    }
}

void EffectDraw::eclipse(Canvas& canvas, Phase phase, double W, double H, double t, double wakeX, double wakeY) {
    const double D = std::hypot(W, H);
    // A stroked circle whose glow comes from the canvas shadow, shared by both phases. The shadow
    // is cleared again so that it does not affect later fills.
    const auto corona = [&](Point centre, double r, double alpha) {
        canvas.setShadow(0.05 * H, rgb(1.0, 0.63, 0.27, alpha));
        CanvasPath circle;
        circle.addCircle(centre, r);
        canvas.stroke(circle, rgb(1.0, 0.84, 0.59, 0.9 * alpha), std::max(0.008 * H, 1.2));
        canvas.clearShadow();
    };
    if (phase == Phase::dark) {
        if (t >= 0.995) {
            canvas.fillAll(black());
            return;
        }
        // The shadow comes in from just outside the top-right corner, whatever the wake point.
        const double r = std::max(1.1 * D * easeInOutCubic(t), 0.1);
        const Point centre{1.05 * W, -0.05 * H};
        CanvasPath disc;
        disc.addCircle(centre, r);
        canvas.fill(disc, black(), FillRule::nonZero);
        // Weakens gradually over the whole run and fades out after t = 0.88: at 0.94 it is 0.5 *
        // 0.624 = 0.312.
        const double c = unitClamped(1 - std::max(t - 0.88, 0.0) / 0.12) * (1 - 0.4 * t);
        if (r >= 1 && c > 0)
            corona(centre, r, c);
        return;
    }
    // Here the circle is an opening in the black around the wake point. For a point on the screen
    // no corner is farther than D, so 1.05 D clears it completely.
    const double r = std::max(1.05 * D * easeInOutCubic(t), 0.1);
    const Point centre{wakeX, wakeY};
    CanvasPath cover;
    cover.addRect({0, 0, W, H});
    cover.addCircle(centre, r);
    canvas.fill(cover, black(), FillRule::evenOdd);
    if (r >= 1 && 1 - t > 0)
        corona(centre, r, 1 - t);
}

void EffectDraw::blackhole(Canvas& canvas, Phase phase, double W, double H, double t, double wakeX, double wakeY,
                           double time) {
    // At the end the dark phase is plain black and the light phase paints nothing.
    if (t >= 1) {
        if (phase == Phase::dark)
            canvas.fillAll(black());
        return;
    }
    const double p = phase == Phase::dark ? t : 1 - t;
    // Brings in the early darkening and the ring between p = 0.02 and 0.18.
    const double q = unitClamped((p - 0.02) / 0.16);
    const Point centre{wakeX, wakeY};
    // The distance to the farthest corner, so that the disc, which ends at 1.04 times this, covers
    // the screen wherever the wake point is.
    const double Dmax = std::max({std::hypot(wakeX, wakeY), std::hypot(W - wakeX, wakeY),
                                  std::hypot(wakeX, H - wakeY), std::hypot(W - wakeX, H - wakeY)});
    const double s1 = smoothstep(p), s2 = smoothstep(q);
    const double r = 1.04 * Dmax * std::pow(s1, 1.7);

    // Negative until p = 0.82, so until then the darkening fades to nothing at R2. After that its
    // outer alpha rises too, and the area beyond R2 darkens with it; at p = 0.91 it is half black.
    const double late = (p - 0.82) / 0.18;
    const double a = std::max(late, 0.6 * s1 + 0.25 * s2);
    const double R2 = 0.2 * H * s2 + 3 * r;
    if (a > 0.002 && r < R2)
        canvas.fillRadialGradient(centre, r, black(std::min(a, 1.0)), R2, black(unitClamped(late)));

    // The ring comes in with s2, starts fading at p = 0.7 and is gone at 0.95; at 0.8 its strength
    // is 0.6.
    const double f = (1 - unitClamped((p - 0.7) * 4)) * s2;
    if (f > 0.002 && r > 0.5) {
        canvas.setShadow(0.04 * H, rgb(1.0, 0.62, 0.25, 0.9 * f));
        CanvasPath ring;
        ring.addCircle(centre, 1.3 * r);
        // The green channel swings between 0.7 and 0.9 with time, so the ring shimmers even while
        // the progress stands still.
        canvas.stroke(ring, rgb(1.0, 0.8 + 0.1 * std::sin(6 * time), 0.55, 0.85 * f),
                      std::max(0.01 * H + 0.05 * r, 1.5));
        canvas.clearShadow();
    }
    // Drawn last, so it covers the part of the ring's glow that falls inside the hole.
    if (r > 0.25) {
        CanvasPath disc;
        disc.addCircle(centre, r);
        canvas.fill(disc, black(), FillRule::nonZero);
    }
}

} // namespace nokto
