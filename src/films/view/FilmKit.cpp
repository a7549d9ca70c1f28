/*
 * Draws the shapes and small pictures that the films are put together from, straight onto a
 * QPainter handed in by the caller. Compound pictures such as the desk, the video and the logo are
 * layered back to front from a few basic helpers for discs, rounded paths, arcs and ridges.
 * Nothing is remembered between calls: sizes come from the arguments and movement from the time
 * passed in, so equal input gives an equal picture. Most sizes are a share of the picture with a
 * lower limit in points, which keeps thumbnails readable. The blurred shadow of a stroke goes
 * through the shared BlurCache.
 */
#include "films/view/FilmKit.h"

#include "films/FilmColor.h"
#include "ui/BlurCache.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace nokto {

namespace {

using std::numbers::pi;

double degrees(double radians) { return radians * 180 / pi; }

// The sweep from `start` to `end` in the direction, within one turn.
double sweepOf(double start, double end, ArcDirection direction) {
    // std::fmod keeps the sign of its first operand, so a negative difference needs one turn
    // added. From 0 to π/2 `decreasing`, the difference is -π/2 and the sweep 3π/2. Equal angles,
    // or angles a whole turn apart, give 0, so a full circle cannot be asked for this way.
    const double turn = 2 * pi;
    double delta = direction == ArcDirection::increasing ? end - start : start - end;
    delta = std::fmod(delta, turn);
    if (delta < 0)
        delta += turn;
    return delta;
}

// The pen and the empty brush stay set on the painter afterwards; a caller that needs the old ones
// has to save them.
void strokeCircle(QPainter& p, QPointF centre, double radius, const QColor& colour, double width) {
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}

// A ridge of the video landscape: 33 points across the picture.
QPainterPath ridgeLine(const QRectF& r, const std::function<double(int)>& heightAt) {
    // Heights are fractions measured from the top of the picture, so a larger value lies lower:
    // 0.72 is 72% of the way down.
    QPainterPath line;
    for (int i = 0; i <= 32; ++i) {
        const QPointF point(r.x() + (i / 32.0) * r.width(), r.y() + r.height() * heightAt(i));
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    return line;
}

void ridge(QPainter& p, const QRectF& r, const std::function<double(int)>& heightAt, const QColor& fill,
           const QColor& stroke) {
    // The open line is kept apart from the closed shape: the fill reaches down to the bottom edge,
    // while the stroke follows the crest alone and leaves the sides and the bottom without an
    // outline.
    const QPainterPath line = ridgeLine(r, heightAt);
    QPainterPath shape = line;
    shape.lineTo(r.right(), r.bottom());
    shape.lineTo(r.left(), r.bottom());
    shape.closeSubpath();
    p.fillPath(shape, fill);
    QPen pen(stroke, std::max(0.014 * r.height(), 1.0));
    p.strokePath(line, pen);
}

} // namespace

QColor FilmKit::color(std::string_view hex, double alpha) {
    // Alpha is clamped because QColor::fromRgbF returns an invalid colour for an alpha outside
    // 0…1, and callers pass computed values.
    const FilmRgba c = filmColor(hex, alpha);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(std::clamp(c.a, 0.0, 1.0)));
}

QPainterPath FilmKit::arc(QPointF centre, double radius, double start, double end, ArcDirection direction) {
    // Qt counts angles the other way round on a y-down device: its angle a is the point at -a here.
    const double sweep = sweepOf(start, end, direction);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // arcMoveTo starts the path on the circle itself; without it arcTo would first draw a line
    // from the path's origin. For 0 to π/2 `increasing`, the arc starts at the right and is swept
    // by -90 degrees, which ends at the bottom of the circle.
    path.arcMoveTo(box, -degrees(start));
    path.arcTo(box, -degrees(start), direction == ArcDirection::increasing ? -degrees(sweep) : degrees(sweep));
    return path;
}

void FilmKit::capsule(QPainter& p, const QColor& colour, const QRectF& rect) {
    // Written as a negated test so that a NaN side is turned away as well.
    if (!(rect.width() > 0 && rect.height() > 0))
        return;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    p.fillPath(roundedPath(rect, radius), colour);
}

QPainterPath FilmKit::roundedPath(const QRectF& rect, double radius) {
    const QRectF r(rect.x(), rect.y(), std::max(rect.width(), 0.0), std::max(rect.height(), 0.0));
    // The sides are already at least zero here, so the halves are too, and the outer max catches a
    // negative radius. A radius of 20 on a 100 × 10 rectangle becomes 5.
    const double radiusHeld = std::max(std::min({radius, r.width() / 2, r.height() / 2}), 0.0);
    QPainterPath path;
    path.addRoundedRect(r, radiusHeld, radiusHeld);
    return path;
}

void FilmKit::roundRect(QPainter& p, const QColor& colour, const QRectF& rect, double radius) {
    p.fillPath(roundedPath(rect, radius), colour);
}

void FilmKit::disc(QPainter& p, const QColor& colour, QPointF centre, double radius) {
    // The lower limit means that a disc of zero or negative radius still leaves a tiny dot; a
    // caller that wants nothing drawn must skip the call. Filling a path leaves the painter's pen
    // and brush alone.
    const double r = std::max(radius, 0.1);
    QPainterPath path;
    path.addEllipse(centre, r, r);
    p.fillPath(path, colour);
}

void FilmKit::logoGlyph(QPainter& p, double cx, double cy, double r) {
    const QPointF c(cx, cy);
    p.save();
    // The glow has faded to nothing at 1.75 r, inside the 1.9 r square, so the square's edges do
    // not show. The clip is dropped again before the moon is drawn.
    p.setClipRect(QRectF(cx - 1.9 * r, cy - 1.9 * r, 3.8 * r, 3.8 * r), Qt::IntersectClip);
    QRadialGradient glow(c, std::max(1.75 * r, 0.01));
    glow.setColorAt(0, accent(0.36));
    glow.setColorAt(1, accent(0));
    p.fillRect(QRectF(cx - 1.9 * r, cy - 1.9 * r, 3.8 * r, 3.8 * r), glow);
    p.restore();

    disc(p, color("#000000"), c, r);
    // The ring's width follows the radius down to 1 point: r = 10 gives 3.4, while r = 2.2 would
    // give 0.75 and is held at 1.
    const double lw = std::max(0.34 * r, 1.0);
    strokeCircle(p, c, r, color("#9ec5ff"), lw);
    QPen rim(color("#eaf2ff"), lw, Qt::SolidLine, Qt::RoundCap);
    // The lit part runs from the upper left over the top to just above the right-hand point. The
    // spark below sits at 0.68 r both ways, about 0.96 r from the centre, and so on the rim.
    p.strokePath(arc(c, r, -0.72 * pi, -0.04 * pi, ArcDirection::increasing), rim);
    disc(p, color("#ffffff"), QPointF(cx + 0.68 * r, cy - 0.68 * r), std::max(0.45 * lw, 0.7));
}

void FilmKit::eclipse(QPainter& p, const QRectF& rect, double cornerRadius, double progress) {
    // A progress of nearly zero, or NaN, draws nothing, which also keeps disc's smallest dot from
    // appearing before the eclipse starts.
    if (!(progress > 0.002))
        return;
    const double prog = std::min(progress, 1.0);
    // The disc outgrows the rectangle, so the clip has to hold it in. Each way out from here on
    // must restore the painter, including the early return.
    p.save();
    if (cornerRadius > 0)
        p.setClipPath(roundedPath(rect, cornerRadius), Qt::IntersectClip);
    else
        p.setClipRect(rect, Qt::IntersectClip);
    // Close to the end a flat fill replaces the veil, disc and rim, so the covered area is evenly
    // black.
    if (prog >= 0.995) {
        p.fillRect(rect, color("#000000"));
        p.restore();
        return;
    }
    p.fillRect(rect, QColor::fromRgbF(0, 0, 0, float(0.52 * prog)));
    // The disc is measured against half the diagonal, so it reaches the corners at a progress of
    // about 0.94 (1 / 1.06). At 0.5 its radius is 0.53 of the half diagonal and the veil's alpha
    // is 0.26.
    const double m = 1.06 * prog * std::hypot(rect.width() / 2, rect.height() / 2);
    disc(p, color("#000000"), rect.center(), m);
    // The rim's strength is zero at both ends and greatest half way, so it fades in and out with
    // the eclipse.
    const double k = std::sin(pi * prog);
    if (k > 0.02) {
        strokeCircle(p, rect.center(), m, accent(0.45 * k), 3.4);
        strokeCircle(p, rect.center(), m, paleAccent(0.88 * k), 1.6);
    }
    p.restore();
}

QRectF FilmKit::videoRect(const QRectF& w) {
    // The top margin repeats the unit that FilmPainter::window works out for the same height, plus
    // 5%. A 1600 × 900 window at the origin gives x 48, y 121.5 and width 992; 16:9 would need a
    // height of 558, so the limit of 540 applies and the width stays.
    return {w.x() + 0.03 * w.width(), w.y() + std::max(0.085 * w.height(), 4.0) + 0.05 * w.height(),
            0.62 * w.width(), std::min(0.6 * w.height(), 0.62 * w.width() * 9 / 16)};
}

void FilmKit::video(QPainter& p, const QRectF& r, double t) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double m = std::min(w, h);
    p.save();
    // The sky, glow and ridges are filled across the whole rectangle, so this clip is what rounds
    // the picture's corners.
    p.setClipPath(roundedPath(r, std::min(std::max(0.03 * h, 2.0), std::min(w / 2, h / 2))), Qt::IntersectClip);

    QLinearGradient sky(QPointF(x, y), QPointF(x, y + h));
    sky.setColorAt(0, color("#03050a"));
    sky.setColorAt(0.55, color("#070c17"));
    sky.setColorAt(1, color("#0d1526"));
    p.fillRect(r, sky);

    // The moon and its glow share this centre, which drifts by 4% of the width and 3% of the
    // height around its resting place.
    const double gx = x + w * (0.54 + 0.04 * std::sin(0.45 * t));
    const double gy = y + h * (0.45 + 0.03 * std::cos(0.55 * t));
    const double R = 0.165 * m;
    QRadialGradient glow(QPointF(gx, gy), std::max(3.1 * R, 0.01));
    glow.setColorAt(0, accent(0.28 + 0.08 * (0.5 + 0.5 * std::sin(0.7 * t))));
    glow.setColorAt(0.42, QColor::fromRgbF(127 / 255.0f, 168 / 255.0f, 1, 0.08f));
    glow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    p.fillRect(r, glow);

    // Two waves running opposite ways make the crest change shape instead of merely sliding. The
    // heights stay between about 0.64 and 0.80 of the picture.
    ridge(p, r,
          [t](int i) {
              return 0.72 + 0.055 * std::sin(0.55 * t + 2 * pi * 1.15 * i / 32) +
                     0.02475 * std::cos(2 * pi * 1.9 * i / 32 - 0.3575 * t);
          },
          QColor::fromRgbF(22 / 255.0f, 34 / 255.0f, 58 / 255.0f, 0.72f), accent(0.34));
    // The nearer ridge is drawn second and sits lower, between about 0.75 and 0.87, so it covers
    // the foot of the one behind.
    ridge(p, r,
          [t](int i) {
              return 0.81 + 0.042 * std::sin(0.85 * t + 2 * pi * 1.65 * i / 32) +
                     0.0189 * std::cos(2 * pi * 1.9 * i / 32 - 0.5525 * t);
          },
          QColor::fromRgbF(16 / 255.0f, 24 / 255.0f, 22 / 255.0f, 0.94f), paleAccent(0.24));

    // The moon comes after the ridges, so they cannot cover it on any picture shape.
    const QPointF moon(gx, gy);
    disc(p, color("#000000"), moon, R);
    strokeCircle(p, moon, R, accent(0.65), std::max(0.14 * R, 1.0));
    p.strokePath(arc(moon, R, -0.68 * pi, 0.06 * pi, ArcDirection::increasing),
                 QPen(color("#eaf2ff"), std::max(0.19 * R, 1.2), Qt::SolidLine, Qt::RoundCap));
    disc(p, color("#ffffff"), QPointF(gx + 0.69 * R, gy - 0.69 * R), std::max(0.14 * R, 1.1));

    const double b = std::max(0.018 * h, 1.3);
    const double barY = r.bottom() - 3.4 * b;
    // The played share starts at 0.18, grows by 0.045 per unit of t and wraps to 0 on reaching
    // 0.78, at about t = 13.3. At t = 10 it is 0.63.
    const double played = std::fmod(0.045 * t + 0.18, 0.78);
    p.fillRect(QRectF(x + 0.04 * w, barY, 0.92 * w, b), paleAccent(0.18));
    p.fillRect(QRectF(x + 0.04 * w, barY, played * 0.92 * w, b), color("#eaf2ff"));
    disc(p, color("#eaf2ff"), QPointF(x + 0.04 * w + played * 0.92 * w, barY + b / 2), 1.25 * b);
    p.restore();
}

void FilmKit::typingDots(QPainter& p, double x, double y, double size) {
    // The value is each dot's radius, and x, y is the centre of the first dot. Size 10 gives 1.4,
    // with the next centres 3.71 and 7.42 to the right.
    const double d = std::max(0.14 * size, 1.1);
    disc(p, paper(0.28), QPointF(x, y), d);
    disc(p, paper(0.18), QPointF(x + 2.65 * d, y), d);
    disc(p, paper(0.18), QPointF(x + 5.3 * d, y), d);
}

void FilmKit::bubble(QPainter& p, const Bubble& b) {
    const double bw = b.scale * b.widthFraction * b.containerWidth;
    const double bh = b.scale * 0.74 * b.unit;
    // The outer edge stays 5% of the pane away from its side and the top stays put, so a changing
    // scale grows the bubble from its upper outer corner. In a pane 200 wide, an outgoing bubble
    // 100 wide starts at 90 and ends at 190.
    const double x = b.outgoing ? b.containerX + b.containerWidth - bw - 0.05 * b.containerWidth
                                : b.containerX + 0.05 * b.containerWidth;
    const QRectF body(x, b.top, std::max(bw, 0.0), std::max(bh, 0.0));
    const QPainterPath shape = roundedPath(body, std::min({0.22 * b.unit, bw / 2, bh / 2}));
    p.fillPath(shape, color(b.hex));
    if (b.stroke)
        p.strokePath(shape, QPen(*b.stroke, 0.8));
    const double lw = 0.58 * bw, lh = b.scale * 0.12 * b.unit;
    // The text is a plain bar; at zero scale it has no size and is left out.
    if (lw > 0 && lh > 0)
        roundRect(p, paper(0.72), QRectF(x + 0.3 * bh, b.top + 0.4 * bh, lw, lh), std::min(lw, lh) / 2);
}

void FilmKit::paintDesk(QPainter& p, double w, double h) {
    const QRectF all(0, 0, w, h);
    QLinearGradient background(QPointF(0, 0), QPointF(w, h));
    background.setColorAt(0, color("#0d0f14"));
    background.setColorAt(0.52, color("#08090d"));
    background.setColorAt(1, color("#040507"));
    p.fillRect(all, background);

    QRadialGradient topGlow(QPointF(w / 2, 0), std::max(0.55 * w, 0.01));
    topGlow.setColorAt(0, accent(0.14));
    topGlow.setColorAt(0.55, accent(0.04));
    topGlow.setColorAt(1, accent(0));
    p.fillRect(all, topGlow);

    // One step serves both directions, so the cells are square. The lower limit also keeps the
    // step above zero, without which the loops would not end on a picture of no height.
    const double g = std::max(0.085 * h, 14.0);
    QPainterPath grid;
    for (double x = g; x < w; x += g) {
        grid.moveTo(x, 0);
        grid.lineTo(x, h);
    }
    for (double y = g; y < h; y += g) {
        grid.moveTo(0, y);
        grid.lineTo(w, y);
    }
    p.strokePath(grid, QPen(color("#ffffff", 0.022), 0.75));

    // FilmPainter::paint clips to this same height when it lights the menu bar again; change both
    // together.
    const double m = std::max(0.044 * h, 5.0);
    p.fillRect(QRectF(0, 0, w, m), QColor::fromRgbF(11 / 255.0f, 12 / 255.0f, 16 / 255.0f, 0.94f));
    p.fillRect(QRectF(0, m - 0.75, w, 0.75), color("#ffffff", 0.07));
    const double L = std::max(0.28 * m, 1.4);
    const double mid = m / 2;
    disc(p, paper(0.78), QPointF(0.022 * w, mid), std::max(0.62 * L, 0.1));
    // Each pair is a left edge and a width, as fractions of the picture's width.
    const double titles[3][2] = {{0.042, 0.032}, {0.082, 0.024}, {0.114, 0.028}};
    for (const auto& [at, width] : titles)
        roundRect(p, paper(0.36), QRectF(at * w, mid - L / 2, width * w, L), std::min(width * w, L) / 2);
    logoGlyph(p, 0.875 * w, mid, std::max(0.27 * m, 2.2));
    roundRect(p, paper(0.52), QRectF(0.905 * w, mid - L / 2, 0.022 * w, L), std::min(0.022 * w, L) / 2);
    roundRect(p, paper(0.52), QRectF(0.935 * w, mid - L / 2, 0.042 * w, L), std::min(0.042 * w, L) / 2);

    const double s = 0.06 * h, q = 0.3 * s;
    // Six tiles take six sides and seven gaps, one at each end. At h = 800 a tile is 48 and a gap
    // 14.4, so the Dock is 388.8 wide.
    const double dockW = 6 * s + 7 * q, dockH = s + 1.9 * q;
    const QRectF dock((w - dockW) / 2, h - 0.014 * h - dockH, dockW, dockH);
    const QPainterPath dockShape = roundedPath(dock, std::min({dockW / 2, 0.34 * dockH, dockH / 2}));
    p.fillPath(dockShape, QColor::fromRgbF(16 / 255.0f, 18 / 255.0f, 23 / 255.0f, 0.92f));
    p.strokePath(dockShape, QPen(color("#ffffff", 0.1), 0.8));
    for (int i = 0; i < 6; ++i) {
        const QRectF tile(dock.x() + q + i * (s + q), dock.center().y() - s / 2, s, s);
        const QPainterPath tileShape = roundedPath(tile, 0.24 * s);
        if (i == 2) {
            p.fillPath(tileShape, color("#090b10"));
            p.strokePath(tileShape, QPen(accent(0.42), 0.7));
            logoGlyph(p, tile.center().x(), tile.center().y(), 0.28 * s);
        } else {
            p.fillPath(tileShape, color("#1a1d26"));
            p.strokePath(tileShape, QPen(color("#ffffff", 0.09), 0.7));
            const QRectF inner = tile.adjusted(0.27 * s, 0.27 * s, -0.27 * s, -0.27 * s);
            roundRect(p, paper(0.22), inner, std::min(0.12 * s, inner.width() / 2));
        }
    }
}

void FilmKit::strokeWithShadow(QPainter& p, const QPainterPath& path, const QPen& pen, const QColor& shadow,
                               double blur, QPointF offset) {
    // The shadow is blurred once for its shape at full strength, at the shape's own origin and with the blur
    // cut to quarter points, and then drawn at the opacity asked for: a pulsing or fading glow reuses it.
    const QPointF origin = path.boundingRect().topLeft();
    // Moving the path to the origin gives the cache the same shape wherever the original stands on
    // the picture.
    const QPainterPath atOrigin = path.translated(-origin);
    QColor opaque = shadow;
    opaque.setAlphaF(1);
    p.save();
    p.translate(origin);
    // The shadow's own alpha goes in here, multiplied with the opacity already set, so a caller
    // that is fading the whole picture fades the shadow too.
    p.setOpacity(p.opacity() * shadow.alphaF());
    QPainterPathStroker stroker(pen);
    // The shadow is cast by the stroke's filled outline, not by the area inside the path. A blur
    // of 10.1 is rounded to 10 and one of 10.2 to 10.25.
    BlurCache::shared().drawShadow(p, stroker.createStroke(atOrigin), opaque, std::round(blur * 4) / 4, offset,
                                   pixelScale(p));
    p.restore();
    // The line is drawn after the restore, at the path's real place and without the shadow's
    // opacity.
    p.strokePath(path, pen);
}

double FilmKit::pixelScale(const QPainter& p) {
    const QTransform& m = p.deviceTransform();
    // A quarter turn moves the scale from m11 to m12, so both are looked at, and abs copes with
    // mirroring. Scales below 1 count as 1.
    const double s = std::max({1.0, std::abs(m.m11()), std::abs(m.m12())});
    return s;
}

} // namespace nokto
