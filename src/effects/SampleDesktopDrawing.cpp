/*
 * Draws a miniature desktop with canvas calls in two layers, a static desktop and a moving
 * foreground, meant to be painted one over the other. Small path builders turn rectangles, circles
 * and arcs into canvas paths, and Layout turns the size into window rectangles, so both layers
 * agree on where the front window lies. No state is kept between calls, so a caller can paint the
 * desktop once per size and the foreground anew for each frame. Within a layer later shapes cover
 * earlier ones: the order of the calls is the stacking order.
 */
#include "effects/SampleDesktopDrawing.h"

#include "effects/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nokto {

namespace {

using std::numbers::pi;

// A repeatable pseudo-random number: the fraction left of a large multiple of a sine. floor rounds
// down, so negative products land between 0 and 1 too: -0.3 gives 0.7. The same n gives the same
// number, which keeps the drawn rows identical from one repaint to the next.
double hash(double n) {
    const double v = std::sin(n * 12.9898) * 43758.5453;
    return v - std::floor(v);
}

Color rgba(double r, double g, double b, double a) { return {r, g, b, a}; }

// A rounded rectangle whose corner radius never exceeds half a side.
CanvasPath roundedRect(const Rect& r, double radius) {
    const double k = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    CanvasPath path;
    // A radius of 0 or less, or a side of 0, takes the plain rectangle, since each corner would
    // shrink to one repeated point.
    if (k <= 0) {
        path.addRect(r);
        return path;
    }
    // Corner centres and the angle where each quarter turn starts. With y downwards the angles run
    // clockwise on screen: top right from -90 degrees, then bottom right, bottom left and top
    // left. In this order the points make one loop, and the straight sides are the joins between
    // corners.
    const struct {
        double cx, cy, from;
    } corners[] = {{r.maxX() - k, r.minY() + k, -pi / 2}, {r.maxX() - k, r.maxY() - k, 0},
                   {r.minX() + k, r.maxY() - k, pi / 2}, {r.minX() + k, r.minY() + k, pi}};
    std::vector<Point> points;
    for (const auto& c : corners)
        for (int i = 0; i <= 8; ++i) {
            // Eight steps of 11.25 degrees; the first and last points lie exactly on the straight
            // sides.
            const double a = c.from + pi / 2 * i / 8;
            points.push_back({c.cx + k * std::cos(a), c.cy + k * std::sin(a)});
        }
    path.addPolygon(points);
    return path;
}

// The ends are fully round once `limit` reaches half the shorter side: 10 by 2 with a limit of 2
// gets a radius of 1.
CanvasPath capsule(const Rect& r, double limit) {
    return roundedRect(r, std::min({r.height / 2, r.width / 2, limit}));
}

CanvasPath rect(const Rect& r) {
    CanvasPath path;
    path.addRect(r);
    return path;
}

CanvasPath circle(double x, double y, double r) {
    CanvasPath path;
    path.addCircle({x, y}, r);
    return path;
}

// An open arc from `from` to `to` degrees (y downwards, towards increasing angle).
CanvasPath arc(double x, double y, double r, double fromDegrees, double toDegrees) {
    CanvasPath path;
    // The arc is 32 straight pieces however long it is; one of 144 degrees gets pieces of 4.5
    // degrees.
    const int steps = 32;
    for (int i = 0; i <= steps; ++i) {
        const double a = (fromDegrees + (toDegrees - fromDegrees) * i / steps) * pi / 180;
        const Point p{x + r * std::cos(a), y + r * std::sin(a)};
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

// The measures shared by the layers: the menu bar's height `m`, at least 5 points, and three
// windows as shares of the size. At 192 by 120 the bar is 6.24 high and `front` starts at (14.4,
// 19.2), 96.96 wide and 84 high.
struct Layout {
    double W, H, m;
    Rect back, front, lit;
    Layout(double w, double h)
        : W(w), H(h), m(std::max(0.052 * h, 5.0)), back{0.045 * w, 0.115 * h, 0.43 * w, 0.56 * h},
          front{0.075 * w, 0.16 * h, 0.505 * w, 0.7 * h}, lit{0.615 * w, 0.135 * h, 0.345 * w, 0.73 * h} {}
};

void drawMenuBar(Canvas& c, const Layout& L) {
    const double W = L.W, m = L.m;
    c.fill(rect({0, 0, W, m}), rgba(0.043, 0.047, 0.063, 0.95), FillRule::nonZero);
    c.fill(rect({0, m - 0.75, W, 0.75}), rgba(1, 1, 1, 0.07), FillRule::nonZero);
    // The pills are centred in the bar: with m = 6.24 they are about 1.75 high and start about
    // 2.25 from the top.
    const double d = std::max(0.28 * m, 1.4), top = (m - d) / 2;
    // x and w are shares of the whole width, a is the opacity.
    const struct {
        double x, w, a;
    } items[] = {{0.024, 0.014, 0.72}, {0.048, 0.032, 0.36}, {0.09, 0.026, 0.28}};
    for (const auto& item : items)
        c.fill(capsule({item.x * W, top, item.w * W, d}, d), rgba(0.95, 0.96, 0.98, item.a), FillRule::nonZero);
    drawSampleEmblem(c, 0.885 * W, m / 2, std::max(0.27 * m, 2.2));
    c.fill(capsule({0.915 * W, top, 0.055 * W, d}, d), rgba(0.95, 0.96, 0.98, 0.48), FillRule::nonZero);
}

void drawBackWindow(Canvas& c, const Layout& L) {
    const Rect& B = L.back;
    const CanvasPath outline = roundedRect(B, 5);
    c.fill(outline, rgba(0.114, 0.129, 0.169, 1), FillRule::nonZero);
    c.stroke(outline, rgba(1, 1, 1, 0.09), 0.75);
    c.save();
    // From here the drawing is cut at the rounded corners, so the square title bar cannot stick
    // out of them; restore() lifts the clip again.
    c.clipTo(outline);
    const double tb = std::max(0.11 * B.height, 5.0);
    c.fill(rect({B.x, B.y, B.width, tb}), rgba(0.082, 0.094, 0.125, 1), FillRule::nonZero);
    const double v = std::max(0.15 * tb, 1.1);
    for (int i = 0; i < 3; ++i)
        c.fill(circle(B.x + 6 + 3.1 * v * i + v, B.y + tb / 2, v), rgba(0.95, 0.96, 0.98, 0.24), FillRule::nonZero);
    c.restore();
}

// Eight rows of pills stand for lines of code. `tb` and `sw` are the title bar's height and the
// sidebar's width as drawFrontWindow computed them, so the text column starts below the one and to
// the right of the other.
void drawCode(Canvas& c, const Layout& L, double tb, double sw) {
    const Rect& F = L.front;
    const double fw = F.width, fh = F.height;
    const double lh = std::max(0.018 * L.H, 2.0), cw = 0.9 * fw - sw, x0 = F.x + sw + 0.05 * fw, gap = 0.035 * cw;
    const double indents[] = {0, 0.08, 0.08, 0.16, 0.16, 0.08, 0, 0.08};
    const Color palette[] = {rgba(0.62, 0.77, 1, 0.92), rgba(0.95, 0.96, 0.98, 0.84), rgba(0.498, 0.659, 1, 0.82),
                             rgba(0.357, 0.89, 0.631, 0.86), rgba(0.52, 0.57, 0.68, 0.65)};
    for (int N = 0; N < 8; ++N) {
        // Rows are 7.8% of the window's height apart. At H = 120 the last starts about 60.1 below
        // the window's top, clear of the lower panel that begins at 63.84.
        const double top = F.y + tb + fh * (0.078 * N + 0.075);
        double x = x0 + cw * indents[N];
        const int tokens = N % 2 == 0 ? 2 : 3;
        for (int k = 0; k < tokens; ++k) {
            // Between 11% and 29% of the column's width, fixed by the row and the token.
            const double w = cw * (0.11 + 0.18 * hash(11 * N + 5 * k));
            // A pill that would come within 8 points of the right edge ends its row, so a row may
            // show fewer pills than `tokens`.
            if (x + w > F.x + fw - 8)
                break;
            // The remainder keeps the index inside the five colours even should hash round up to
            // 1.
            const int colour = int(std::floor(5 * hash(7 * N + 3 * k))) % 5;
            c.fill(capsule({x, top, w, lh}, lh / 2), palette[colour], FillRule::nonZero);
            x += w + gap;
        }
    }
}

// Works from back to front inside the window's clip: title bar, sidebar, code, then the lower
// panel, which spans the full width and so covers the foot of the sidebar.
void drawFrontWindow(Canvas& c, const Layout& L) {
    const Rect& F = L.front;
    const double fw = F.width, fh = F.height;
    const CanvasPath outline = roundedRect(F, 5.5);
    c.fill(outline, rgba(0.055, 0.063, 0.086, 1), FillRule::nonZero);
    c.save();
    c.clipTo(outline);
    const double tb = std::max(0.095 * fh, 6.0);
    c.fill(rect({F.x, F.y, fw, tb}), rgba(0.082, 0.094, 0.125, 1), FillRule::nonZero);
    c.fill(rect({F.x, F.y + tb - 0.75, fw, 0.75}), rgba(1, 1, 1, 0.06), FillRule::nonZero);
    const double v = std::max(0.15 * tb, 1.2);
    for (int i = 0; i < 3; ++i)
        c.fill(circle(F.x + 7 + 3 * v * i + v, F.y + tb / 2, v), rgba(0.95, 0.96, 0.98, i == 0 ? 0.3 : 0.18),
               FillRule::nonZero);
    c.fill(circle(F.x + fw - 8, F.y + tb / 2, std::max(0.18 * tb, 1.6)), rgba(0.357, 0.89, 0.631, 1),
           FillRule::nonZero);
    const double sw = 0.21 * fw;
    c.fill(rect({F.x, F.y + tb, sw, fh - tb}), rgba(0.075, 0.086, 0.114, 1), FillRule::nonZero);
    c.fill(rect({F.x + sw, F.y + tb, 0.75, fh - tb}), rgba(1, 1, 1, 0.05), FillRule::nonZero);
    const double rh = std::max(0.013 * L.H, 1.6);
    for (int i = 0; i < 7; ++i) {
        // A row starts at 14% of the sidebar and is 45% to 77% of it wide, so it ends by 91% and
        // never reaches the code.
        const Rect row{F.x + 0.14 * sw, F.y + tb + fh * (0.078 * i + 0.065), sw * (0.45 + 0.32 * hash(i + 7)), rh};
        c.fill(roundedRect(row, 1), i == 2 ? rgba(0.62, 0.77, 1, 0.82) : rgba(0.85, 0.88, 0.94, 0.26),
               FillRule::nonZero);
    }
    drawCode(c, L, tb, sw);
    const double y0 = F.y + 0.76 * fh, ph = F.y + fh - y0, lh = std::max(0.018 * L.H, 2.0);
    c.fill(rect({F.x, y0, fw, ph}), rgba(0.145, 0.165, 0.215, 1), FillRule::nonZero);
    c.fill(rect({F.x, y0, fw, 0.85}), rgba(0.62, 0.77, 1, 0.16), FillRule::nonZero);
    c.fill(capsule({F.x + 10, y0 + 0.3 * ph, 0.24 * fw, lh}, lh / 2), rgba(0.62, 0.77, 1, 0.58), FillRule::nonZero);
    c.fill(capsule({F.x + 10, y0 + 0.62 * ph, 0.38 * fw, lh}, lh / 2), rgba(0.92, 0.95, 1, 0.36), FillRule::nonZero);
    c.restore();
    // Stroked after the clip is lifted and the content is drawn; earlier, the bars and panels
    // would cover the inner half of the line.
    c.stroke(outline, rgba(1, 1, 1, 0.11), 0.85);
}

void drawDock(Canvas& c, const Layout& L) {
    const double s = std::max(0.056 * L.H, 6.0), p = 0.3 * s;
    // Six icons with seven gaps: five between them and one at each end. At H = 120, s is 6.72 and
    // p 2.016, which makes the dock about 54.4 wide.
    const double width = 6 * s + 7 * p, dh = s + 1.8 * p;
    const Rect dock{(L.W - width) / 2, L.H - dh - 0.018 * L.H, width, dh};
    const CanvasPath outline = roundedRect(dock, 0.34 * dh);
    c.fill(outline, rgba(0.063, 0.071, 0.09, 0.92), FillRule::nonZero);
    c.stroke(outline, rgba(1, 1, 1, 0.1), 0.75);
    for (int i = 0; i < 6; ++i) {
        const Rect icon{dock.x + p + (s + p) * i, dock.y + (dh - s) / 2, s, s};
        c.fill(roundedRect(icon, 0.24 * s), i == 2 ? rgba(0.035, 0.043, 0.063, 1) : rgba(0.102, 0.114, 0.149, 1),
               FillRule::nonZero);
        if (i == 2)
            drawSampleEmblem(c, icon.midX(), icon.midY(), 0.27 * s);
    }
}

// A hill of the lit window's landscape: the shape under a ridge of 25 points, then the ridge.
void drawHill(Canvas& c, const Rect& K, double base, double amp, double phase, double cycles, Color fill,
              Color ridgeColour) {
    std::vector<Point> ridge;
    // The ridge swings around `base` by `amp`, both shares of the window's height: 0.64 and 0.045
    // keep it between 59.5% and 68.5% from the top. A growing `phase` moves the wave to the left.
    for (int i = 0; i <= 24; ++i)
        ridge.push_back({K.x + K.width * i / 24, K.y + K.height * (base + amp * std::sin(phase + 2 * pi * cycles * i / 24))});
    std::vector<Point> shape{{K.x, K.maxY()}};
    shape.insert(shape.end(), ridge.begin(), ridge.end());
    shape.push_back({K.maxX(), K.maxY()});
    CanvasPath hill;
    hill.addPolygon(shape);
    c.fill(hill, fill, FillRule::nonZero);
    // The ridge is stroked as an open line of its own, so the hill's sides and bottom get no line.
    CanvasPath line;
    line.moveTo(ridge.front());
    for (std::size_t i = 1; i < ridge.size(); ++i)
        line.lineTo(ridge[i]);
    c.stroke(line, ridgeColour, 1);
}

// Paints the landscape from back to front: sky, glow, hills, reflections, the disc with its ring,
// then the progress bar. `T` alone drives the movement, so the picture goes on moving whatever the
// phase of the loop.
void drawLitWindow(Canvas& c, const Layout& L, double T) {
    const Rect& K = L.lit;
    const double kw = K.width, kh = K.height, H = L.H;
    const double rk = std::max(0.034 * H, 4.0);
    const CanvasPath outline = roundedRect(K, rk);
    c.save();
    c.clipTo(outline);
    // Swings between 0 and 1 about every 7.4 seconds and brightens just the bottom of the sky.
    const double q = 0.5 + 0.5 * std::sin(0.85 * T);
    c.fillLinearGradient(rect(K), {K.midX(), K.minY()}, {K.midX(), K.maxY()},
                         {{0, rgba(0.012, 0.02, 0.039, 1)},
                          {0.48, rgba(0.043, 0.078, 0.165, 1)},
                          {1, rgba(0.18 + 0.05 * q, 0.28 + 0.06 * q, 0.48 + 0.06 * q, 1)}});
    const double cx = K.midX() + 0.03 * kw * std::sin(0.6 * T);
    const double cy = K.y + kh * (0.41 + 0.02 * std::cos(0.75 * T));
    const double rr = 0.175 * std::min(kw, kh);
    c.fillRadialGradient({cx, cy}, 0.8 * rr, 2.5 * rr,
                         {{0.35, rgba(0.92, 0.95, 1, 0.62)}, {0.62, rgba(0.62, 0.77, 1, 0.26)}, {1, rgba(0.62, 0.77, 1, 0)}});
    drawHill(c, K, 0.64, 0.045, 0.7 * T, 1, rgba(0.035, 0.055, 0.11, 0.84), rgba(0.62, 0.77, 1, 0.34));
    drawHill(c, K, 0.73, 0.035, 1.05 * T, 1.35, rgba(0.016, 0.024, 0.047, 0.96), rgba(0.92, 0.95, 1, 0.22));
    const double hb = std::max(0.008 * H, 1.0);
    // f is the bar's width in disc radii, phi its phase, y its height as a share of the window and
    // a its opacity: lower bars are narrower and fainter. The differing phases keep them from
    // pulsing together.
    const struct {
        double f, phi, y, a;
    } reflections[] = {{1.35, 0, 0.68, 0.52}, {1.155, 1.1, 0.6905, 0.445}, {0.96, 2.2, 0.701, 0.37},
                       {0.765, 3.3, 0.7115, 0.295}, {0.57, 4.4, 0.722, 0.22}};
    for (const auto& r : reflections) {
        const double w = rr * r.f * (0.92 + 0.08 * std::sin(3.1 * T + r.phi));
        c.fill(capsule({cx - w / 2, K.y + kh * r.y, w, hb}, hb / 2), rgba(0.92, 0.95, 1, r.a), FillRule::nonZero);
    }
    c.fill(circle(cx, cy, rr), rgba(0, 0, 0, 1), FillRule::nonZero);
    c.stroke(circle(cx, cy, rr), rgba(0.62, 0.77, 1, 0.65), std::max(0.11 * rr, 1.0));
    c.strokeWithCap(arc(cx, cy, rr, -129.6, 14.4), rgba(0.95, 0.97, 1, 0.96), std::max(0.14 * rr, 1.3), LineCap::round);
    const double hp = std::max(0.011 * H, 1.4);
    const Rect track{K.x + 0.08 * kw, K.maxY() - std::max(0.065 * kh, 7.0), 0.84 * kw, hp};
    c.fill(capsule(track, hp / 2), rgba(1, 1, 1, 0.18), FillRule::nonZero);
    // The bar starts at 24% of the track, grows by 5% a second and falls back to nothing at 70%:
    // first at T = 9.2, then every 14 seconds.
    const double share = std::fmod(0.05 * T + 0.24, 0.7);
    // Just after the fall the bar is narrower than high; capsule then takes half the width as the
    // radius.
    c.fill(capsule({track.x, track.y, share * track.width, hp}, hp / 2), rgba(0.92, 0.95, 1, 0.94), FillRule::nonZero);
    c.restore();
    c.stroke(outline, rgba(0.62, 0.77, 1, 0.28), 0.9);
}

} // namespace

void drawSampleEmblem(Canvas& c, double x, double y, double r) {
    // The lower bounds here and on the dot keep the emblem visible when tiny: r = 2.2 would give a
    // ring of 0.7 and gets 1.
    const double lw = std::max(0.32 * r, 1.0);
    c.fill(circle(x, y, r), rgba(0, 0, 0, 1), FillRule::nonZero);
    c.stroke(circle(x, y, r), rgba(0.62, 0.77, 1, 1), lw);
    c.strokeWithCap(arc(x, y, r, -129.6, -7.2), rgba(0.92, 0.95, 1, 1), lw, LineCap::round);
    // The dot sits about 0.96 r from the centre, practically on the ring, at the upper right.
    c.fill(circle(x + 0.68 * r, y - 0.68 * r, std::max(0.45 * lw, 0.7)), rgba(1, 1, 1, 1), FillRule::nonZero);
}

void drawSampleDesktop(Canvas& c, double W, double H) {
    const Layout L(W, H);
    c.fillLinearGradient(rect({0, 0, W, H}), {0, 0}, {W, H},
                         {{0, rgba(0.063, 0.075, 0.11, 1)}, {0.55, rgba(0.031, 0.035, 0.055, 1)}, {1, rgba(0.016, 0.02, 0.031, 1)}});
    c.fillRadialGradient({0.48 * W, 0}, 0, 0.55 * W, {{0, rgba(0.62, 0.77, 1, 0.12)}, {1, rgba(0.62, 0.77, 1, 0)}});
    const double s = std::max(0.09 * H, 14.0);
    CanvasPath grid;
    // Lines start one step in, so none runs along the left or top edge. At H = 120 the step is its
    // minimum of 14, not 10.8.
    for (double x = s; x < W; x += s) {
        grid.moveTo({x, 0});
        grid.lineTo({x, H});
    }
    for (double y = s; y < H; y += s) {
        grid.moveTo({0, y});
        grid.lineTo({W, y});
    }
    c.stroke(grid, rgba(1, 1, 1, 0.028), 0.75);
    drawMenuBar(c, L);
    drawBackWindow(c, L);
    drawFrontWindow(c, L);
    drawDock(c, L);
}

void drawSampleForeground(Canvas& c, double W, double H, double t, double T, double lead, double hold, double dark) {
    const Layout L(W, H);
    const Rect& F = L.front;
    if (t < lead) {
        // The caret is bright for about 55% of a blink of 1.2 seconds and dims rather than
        // vanishes.
        const double a = std::sin(5.2 * T) > -0.15 ? 0.92 : 0.18;
        // The title bar's height is worked out here by the same formula as `tb` in
        // drawFrontWindow; change both together, or the caret leaves its place in the code.
        c.fill(rect({F.x + 0.62 * F.width, F.y + std::max(0.095 * F.height, 6.0) + 0.45 * F.height,
                     std::max(0.004 * W, 1.2), std::max(0.035 * H, 5.0)}),
               rgba(0.92, 0.95, 1, a), FillRule::nonZero);
    }
    // Drawn in every phase, the black included, and before the pointer so that the pointer passes
    // above it.
    drawLitWindow(c, L, T);
    // The pointer hides while the screen goes dark and through the black, until just before it wakes.
    const double end = lead + dark + hold;
    double px = 0, py = 0;
    if (t < lead - 0.15) {
        px = W * (0.31 + 0.07 * std::sin(3 * t));
        py = H * (0.48 + 0.05 * std::cos(2.4 * t));
    } else if (t >= end - 0.12) {
        // The return takes 0.47 seconds, from 0.12 before the black ends to 0.35 after it, fast at
        // first: halfway in time, e is already 0.875 and px is 0.335 W.
        const double x = std::clamp((t - end + 0.12) / 0.47, 0.0, 1.0);
        const double e = 1 - std::pow(1 - x, 3);
        px = W * (0.44 - 0.12 * e);
        py = H * (0.7 - 0.18 * e);
    } else {
        return;
    }
    // The arrow's figures are for a desktop 120 points high, with the tip at (px, py); at 240 it
    // is 22 points tall instead of 11.
    const double u = H / 120;
    CanvasPath arrow;
    arrow.addPolygon({{px, py}, {px, py + 11 * u}, {px + 3 * u, py + 8.2 * u}, {px + 7.6 * u, py + 8 * u}});
    c.fill(arrow, Color::black(), FillRule::nonZero);
    c.stroke(arrow, Color::white(), u);
}

} // namespace nokto
