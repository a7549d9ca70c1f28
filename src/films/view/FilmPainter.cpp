/*
 * Paints one moment of a film: the kind and the time are turned into a frame, whose scene is drawn
 * in layers from the desktop up to the pointer, followed by the frame's own labels and badges. The
 * screens film takes another path and runs the same scene painter once per monitor, each in its
 * own clipped and shifted area. Positions in a scene are fractions of the canvas and are
 * multiplied by W and H here, while sizes mostly follow H with a lower limit. The class code keeps
 * no state of its own between calls; the desktop and the blurred shadows come from shared caches.
 */
#include "films/view/FilmPainter.h"

#include "common/Localization.h"
#include "films/FilmScripts.h"
#include "films/FilmTiming.h"
#include "films/view/FilmAppLook.h"
#include "films/view/FilmDeskCache.h"
#include "films/view/FilmKit.h"
#include "ui/BlurCache.h"
#include "ui/NightFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nokto {

namespace {

using std::numbers::pi;

QColor hexColor(std::string_view text, double alpha = 1) { return FilmKit::color(text, alpha); }

QString shown(std::string_view text, std::string_view language) {
    return QString::fromStdString(localized(text, language));
}

// Draws a line of text upright, centred on cx, with its baseline at `baseline`.
void centredText(QPainter& p, const QString& text, const QFont& font, const QColor& colour, double cx,
                 double baseline) {
    // The font and pen stay set on the painter. The width is measured with the very font that is
    // drawn, which is what keeps the text centred.
    p.setFont(font);
    p.setPen(colour);
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    p.drawText(QPointF(cx - width / 2, baseline), text);
}

// Turns fractions of the canvas into points: x = 0.25 on a canvas 800 wide is 200.
QRectF canvasRect(const FilmRect& f, double W, double H) { return {W * f.x, H * f.y, W * f.w, H * f.h}; }

QRectF grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

void halo(QPainter& p, const QRectF& rect, double r, double bg, double dark, double H) {
    // The glow grows with the darkness of the backdrop and fades as the window itself goes dark.
    // The negated test below also drops NaN.
    const double s = bg * (1 - dark);
    if (!(s > 0.02))
        return;
    // While the window is darkening, the glow swells and falls back. With bg = 1 and dark = 0.5, s
    // is 0.5 and v is 1.85, so the line's alpha is about 0.35 and the blur is 1.85 times its
    // resting size.
    const double v = (dark > 0.02 && dark < 0.95) ? 1 + 0.85 * std::sin(pi * dark) : 1;
    const QRectF ring = grown(rect, 1);
    const QPainterPath path =
        FilmKit::roundedPath(ring, std::min({r + 1, ring.width() / 2, ring.height() / 2}));
    FilmKit::strokeWithShadow(p, path, QPen(FilmKit::accent(std::min(0.38 * s * v, 0.85)), 1.25),
                              FilmKit::accent(std::min(0.34 * s * v, 0.75)), 0.024 * H * v);
}

void selection(QPainter& p, const QRectF& rect, double r, double sel, double H) {
    p.save();
    // The opacity covers the ring, its shadow and the badge together, since strokeWithShadow
    // multiplies into the opacity it finds. It is capped at 1, while the badge's size follows
    // filmPop separately.
    p.setOpacity(p.opacity() * std::min(sel, 1.0));
    const QRectF ring = grown(rect, 3);
    FilmKit::strokeWithShadow(p, FilmKit::roundedPath(ring, std::min({r + 3, ring.width() / 2, ring.height() / 2})),
                              QPen(hexColor("#9ec5ff"), 1.8), FilmKit::accent(0.55), 10);
    // The badge sits on the upper right corner, two points in from both edges, and is drawn after
    // the ring so that it covers the line there.
    const QPointF c(rect.right() - 2, rect.top() - 2);
    const double L = std::max(0.03 * H, 5.5) * filmPop(sel);
    FilmKit::disc(p, hexColor("#12151d"), c, L);
    p.setPen(QPen(hexColor("#9ec5ff"), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, L, L);
    QPainterPath check;
    // The tick is laid out in units of the badge's radius around its centre; y grows downwards, so
    // the middle point is the lowest.
    check.moveTo(c + QPointF(-0.4 * L, 0.02 * L));
    check.lineTo(c + QPointF(-0.1 * L, 0.32 * L));
    check.lineTo(c + QPointF(0.42 * L, -0.28 * L));
    p.strokePath(check, QPen(hexColor("#eaf2ff"), std::max(0.22 * L, 1.3), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
}

void clickRings(QPainter& p, const std::vector<FilmClick>& clicks, double W, double H) {
    for (const FilmClick& click : clicks) {
        // A click shows only for ages from 0 to 0.55; later, negative and NaN ages are passed
        // over.
        if (!(click.age >= 0 && click.age <= 0.55))
            continue;
        // The ring widens from 0.015 H to about 0.087 H while its alpha falls from 0.72 to 0. At H
        // = 400 that is from 6 to 34.6 points.
        const double radius = 0.015 * H + 0.13 * H * click.age;
        p.setPen(QPen(FilmKit::paleAccent(0.72 * (1 - click.age / 0.55)), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(W * click.x, H * click.y), radius, radius);
    }
}

void keyCaps(QPainter& p, const FilmScene& scene, double W, double H, std::string_view language) {
    if (!scene.keys || !(scene.keys->opacity > 0))
        return;
    std::vector<std::string> labels = scene.keyLabels;
    // A scene that shows keys without naming them gets three escape caps.
    if (labels.empty())
        labels = {"esc", "esc", "esc"};
    const int B = int(labels.size());
    // With more than three keys the caps become narrower, so that the row takes less of the
    // canvas.
    const double g = 0.022 * H, D = B <= 3 ? 0.122 * H : 0.095 * H, C = 0.086 * H;
    // The row is centred as a whole, gaps included. For W = 800, H = 500 and three keys, the gap
    // is 11 and a cap 61 wide, so the row is 205 wide and starts at 297.5.
    const double x0 = W / 2 - (g * (B - 1) + D * B) / 2;
    const double faceTop = 0.7 * H;
    const double radius = std::min({0.22 * C, D / 2, C / 2});
    const QFont font = nightFont(std::round(0.35 * C), QFont::DemiBold);
    p.save();
    p.setOpacity(p.opacity() * std::min(scene.keys->opacity, 1.0));
    for (int i = 0; i < B; ++i) {
        // The count runs from the left: with 2 pressed, the first two caps are down.
        const bool pressed = i < scene.keys->pressed;
        const double x = x0 + i * (g + D);
        // The dark base stays put while the face moves down by 1.8 when pressed. The base lies at
        // least 2.2 lower, so a sliver of it still shows and the key keeps its depth.
        FilmKit::roundRect(p, hexColor("#050608"), QRectF(x, faceTop + std::max(0.14 * C, 2.2), D, C), radius);
        const QRectF face(x, faceTop + (pressed ? 1.8 : 0), D, C);
        const QPainterPath faceShape = FilmKit::roundedPath(face, radius);
        p.fillPath(faceShape, hexColor(pressed ? "#181d29" : "#121318"));
        p.strokePath(faceShape, pressed ? QPen(FilmKit::accent(0.85), 1.25) : QPen(hexColor("#ffffff", 0.14), 0.9));
        if (pressed)
            FilmKit::disc(p, hexColor("#eaf2ff"), QPointF(face.right() - 0.19 * C, face.top() + 0.19 * C),
                          std::max(0.07 * C, 1.2));
        // This desktop's key names ("Super") are longer than glyphs: a label narrows to fit its cap.
        const QString label = shown(labels[std::size_t(i)], language);
        QFont fitted = font;
        const double room = 0.84 * D, width = QFontMetricsF(font).horizontalAdvance(label);
        // The size shrinks in proportion and is rounded down, to at least 1 pixel: a label 120
        // wide with room for 60 goes from 16 to 8. This relies on a font sized in pixels, as
        // QFont::pixelSize gives -1 for one sized in points.
        if (width > room)
            fitted.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * room / width))));
        // The baseline lies 0.35 of the text size below the middle of the cap, which places the
        // letters about the centre; the same share is used for other labels here.
        centredText(p, label, fitted, pressed ? hexColor("#eaf2ff") : FilmKit::paper(0.78), face.center().x(),
                    face.top() + C / 2 + 0.35 * fitted.pixelSize());
    }
    p.restore();
}

void pointer(QPainter& p, FilmPoint at, double W, double H) {
    const QPointF tip(W * at.x, H * at.y);
    // The arrow follows the canvas height within limits: 2 times at H = 240, and 2.6 times from H
    // = 312 upwards.
    const double c = std::clamp(H / 120, 1.1, 2.6);
    // The arrow is drawn at its tip, so its blurred shadow is made once and moves with it.
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    // These are corners measured from the tip, not steps from one corner to the next; closing the
    // path leads back to the tip.
    const QPointF offsets[] = {{0, 11}, {3, 8.4}, {5, 12.6}, {6.6, 11.9}, {4.7, 7.9}, {8, 7.9}};
    for (const QPointF& o : offsets)
        arrow.lineTo(o * c);
    arrow.closeSubpath();
    p.save();
    p.translate(tip);
    BlurCache::shared().drawShadow(p, arrow, QColor::fromRgbF(0, 0, 0, 0.45f), 2.5 * c, QPointF(0, 0.8 * c),
                                   FilmKit::pixelScale(p));
    p.fillPath(arrow, hexColor("#000000"));
    p.strokePath(arrow, QPen(hexColor("#ffffff"), 1.1 * c, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.restore();
}

} // namespace

// Three per cent of the shorter side, at least 3: a 400 × 300 window gets 9 and an 80 × 60 one
// gets 3. paint and window both ask here, so a window's cover and halo follow the same corners as
// its body.
double FilmPainter::cornerRadius(const QRectF& rect) { return std::max(0.03 * std::min(rect.width(), rect.height()), 3.0); }

void FilmPainter::draw(QPainter& p, ModeFilmKind kind, double W, double H, double time, std::string_view language) {
    // Two clocks are used from here on. The loop time picks the frame and moves the dictation
    // bars, while the time as given is passed on to the window contents and the video.
    const double t = filmLoopTime(kind, time);
    const FilmFrame frame = filmFrame(kind, t);
    // The screens film returns early, so the tags, pill, badge and level label below are not drawn
    // for it.
    if (kind == ModeFilmKind::screens) {
        screensFilm(p, frame, W, H, t, time, language);
        return;
    }
    // The scene comes first, so these extras lie on top of everything in it, the key caps and the
    // pointer included.
    paint(p, frame.scene, W, H, time, language);
    for (const FilmMarkTag& tag : frame.tags)
        markTag(p, tag, W, H, language);
    if (frame.dictationPill)
        dictationPill(p, *frame.dictationPill, W, H, t);
    if (frame.pinnedBadge)
        pinnedBadge(p, *frame.pinnedBadge, W, H, language);
    if (frame.levelLabel)
        levelLabel(p, *frame.levelLabel, W, H, language);
}

QImage FilmPainter::render(ModeFilmKind kind, double W, double H, double scale, double time,
                           std::string_view language) {
    // Rounding up keeps a partly covered last row or column: 33.3 points at scale 1.5 are 49.95
    // pixels and become 50.
    QImage image(int(std::ceil(W * scale)), int(std::ceil(H * scale)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With the scale on the painter, draw keeps working in points, and pixelScale reads the same
    // scale back when shadows are made.
    p.scale(scale, scale);
    draw(p, kind, W, H, time, language);
    return image;
}

void FilmPainter::paint(QPainter& p, const FilmScene& scene, double W, double H, double time,
                        std::string_view language) {
    // The order of the steps is the stacking order: desktop, its darkening, the windows as listed
    // with later ones on top, the lit menu bar, click rings, key caps and the pointer.
    FilmDeskCache::shared().draw(p, W, H);
    // The desktop is darkened before any window is drawn, so the windows keep their brightness
    // until their own `dark` covers them.
    if (scene.bg > 0) {
        if (scene.eclipseCut)
            FilmKit::eclipse(p, QRectF(0, 0, W, H), 0, scene.bg);
        else
            p.fillRect(QRectF(0, 0, W, H), QColor::fromRgbF(0, 0, 0, float(std::min(scene.bg, 1.0))));
    }
    for (const FilmWin& win : scene.windows) {
        const QRectF rect = canvasRect(win.f, W, H);
        const double r = cornerRadius(rect);
        const std::optional<QRectF> videoArea = window(p, win, rect, time);
        if (win.dark > 0) {
            // The cover reaches one point past the window, so no bright edge is left around it.
            const QRectF cover = grown(rect, 1);
            if (scene.eclipseCut)
                FilmKit::eclipse(p, cover, r, win.dark);
            else
                p.fillPath(FilmKit::roundedPath(cover, std::min({r, cover.width() / 2, cover.height() / 2})),
                           QColor::fromRgbF(0, 0, 0, float(std::min(win.dark, 1.0))));
        }
        // The video is painted again above the cover, so it stays bright in a dark window. While
        // `dark` is 0 there is no cover to lift it over, and a window without a video area has
        // nothing to light.
        if (win.videoLit && win.dark > 0 && videoArea)
            FilmKit::video(p, *videoArea, time);
        // The countdown is drawn above the cover, so it can be read while the window darkens, and
        // goes away once the window is nearly black.
        if (win.grace > 0.01 && win.dark < 0.95)
            graceRing(p, rect, H, win.grace);
        if (scene.bg > 0 && win.halo)
            halo(p, rect, r, scene.bg, win.dark, H);
        if (win.sel > 0)
            selection(p, rect, r, win.sel, H);
    }
    // The bar is lit by drawing the whole desktop again through a clip as high as its menu bar. It
    // comes after the windows, so it also covers any window part that reaches into the strip. The
    // clip height has to match the one in FilmKit::paintDesk.
    if (scene.bg > 0 && scene.menuLit > 0) {
        p.save();
        p.setClipRect(QRectF(0, 0, W, std::max(0.044 * H, 5.0)), Qt::IntersectClip);
        p.setOpacity(p.opacity() * std::min(scene.menuLit, 1.0));
        FilmDeskCache::shared().draw(p, W, H);
        p.restore();
    }
    clickRings(p, scene.clicks, W, H);
    keyCaps(p, scene, W, H, language);
    if (scene.cursor)
        pointer(p, *scene.cursor, W, H);
}

std::optional<QRectF> FilmPainter::window(QPainter& p, const FilmWin& win, const QRectF& rect, double time) {
    const double w = rect.width(), h = rect.height();
    const double r = cornerRadius(rect);
    // The unit is passed to the app painter so that its details grow with the window;
    // FilmKit::videoRect uses the same expression for its top margin.
    const double u = std::max(0.085 * h, 4.0);
    const double l = std::max(0.008 * h, 0.75);
    // Seven outlines, each as wide as the step between them, lie edge to edge and make a soft
    // shadow without a blur. For h = 300 the step is 2.4 and the outlines sit from 1.2 to 15.6
    // points out, with alpha falling from 0.3 to about 0.04. They come before the body, which
    // covers their inner parts.
    for (int i = 1; i <= 7; ++i) {
        const double e = l * (i - 0.5);
        const QRectF spread(rect.x() - e, rect.y() + 0.02 * h - e, w + 2 * e, h + 2 * e);
        p.strokePath(FilmKit::roundedPath(spread, std::min({r + e, spread.width() / 2, spread.height() / 2})),
                     QPen(QColor::fromRgbF(0, 0, 0, float(0.3 * (1 - (i - 1) / 7.0))), l));
    }
    const QPainterPath body = FilmKit::roundedPath(rect, std::min({r, w / 2, h / 2}));
    p.fillPath(body, hexColor("#000000"));
    p.save();
    // The app's picture is held inside the rounded body; the border is drawn after the restore, so
    // that this clip does not trim it.
    p.setClipPath(body, Qt::IntersectClip);
    const std::optional<QRectF> videoArea =
        FilmAppLook::paint(p, {.app = win.app, .o = win.o, .window = rect, .unit = u, .time = time});
    p.restore();
    // Half a point inwards puts the one-point line wholly inside the window's edge.
    const QRectF border = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.strokePath(FilmKit::roundedPath(border, std::min({r, border.width() / 2, border.height() / 2})),
                 QPen(hexColor("#ffffff", 0.12), 1));
    return videoArea;
}

void FilmPainter::graceRing(QPainter& p, const QRectF& rect, double H, double grace) {
    // NaN has to be stopped here, because the share is later converted to an int.
    if (std::isnan(grace) || grace < 0)
        return;
    const double share = std::min(grace, 1.0);
    if (share < 1 && share <= 0.01)
        return;
    const double w = rect.width(), h = rect.height();
    // The ring's radius follows the window, but not below a share of the canvas, so it stays
    // readable on a small window. A 400 × 300 window on a canvas with H = 500 gets 25.5, with the
    // centre 37.5 in from the right and from the top.
    const double g = std::max({0.085 * std::min(w, h), 0.032 * H, 5.5});
    const QPointF c(rect.right() - g - std::max(0.03 * w, 4.0), rect.top() + g + std::max(0.04 * h, 4.0));
    FilmKit::disc(p, QColor::fromRgbF(10 / 255.0f, 12 / 255.0f, 16 / 255.0f, 0.86f), c, 1.18 * g);
    // Rounding up keeps a tick lit for as long as any part of it is left: 0.5 lights 6 ticks and
    // 0.51 lights 7. As the share falls, ticks go out from the last one back towards the first.
    const int lit = int(std::ceil(12 * share));
    for (int i = 0; i < 12; ++i) {
        // The first tick stands at twelve o'clock; angles grow clockwise on the y-down canvas.
        const double theta = 2 * pi * i / 12 - pi / 2;
        const QPointF direction(std::cos(theta), std::sin(theta));
        QPen pen;
        // The last lit tick is paler than the others and marks where the countdown stands.
        if (i < lit)
            pen = QPen(i == lit - 1 ? hexColor("#eaf2ff") : FilmKit::accent(0.88), std::max(0.17 * g, 1.0));
        else
            pen = QPen(hexColor("#ffffff", 0.16), std::max(0.11 * g, 0.7));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // The ticks run from 0.52 to 0.96 of the radius, inside the dark disc of 1.18.
        p.drawLine(c + direction * 0.52 * g, c + direction * 0.96 * g);
    }
}

void FilmPainter::markTag(QPainter& p, const FilmMarkTag& tag, double W, double H, std::string_view language) {
    const double cx = tag.cx * W, cy = tag.cy * H;
    // All of the tag's measures come from this text size: at H = 500 it is 18, so the capsule is
    // 100.8 × 34.2. The width does not follow the text, so a longer translation does not widen it.
    const double s = std::max(0.036 * H, 10.0);
    const double th = 1.9 * s, tw = 5.6 * s;
    const QRectF shape(cx - 2.8 * s, cy - 0.95 * s, tw, th);
    const QPainterPath capsule = FilmKit::roundedPath(shape, 0.95 * s);
    p.fillPath(capsule, hexColor(tag.keepStyle ? "#12151d" : "#1a1014"));
    p.strokePath(capsule, QPen(tag.keepStyle ? FilmKit::accent(0.72)
                                             : QColor::fromRgbF(1, 91 / 255.0f, 107 / 255.0f, 0.72f),
                               1));
    FilmKit::disc(p, hexColor(tag.keepStyle ? "#eaf2ff" : "#ff5b6b"), QPointF(shape.left() + 0.45 * th, cy),
                  std::max(0.14 * th, 1.5));
    // The text is moved a little to the right of the centre to make room for the dot at the left
    // end.
    centredText(p, shown(tag.text, language), nightFont(s, QFont::DemiBold),
                hexColor(tag.keepStyle ? "#eaf2ff" : "#ffd4d8"), cx + 0.16 * th, cy + 0.41 * s);
}

void FilmPainter::dictationPill(QPainter& p, const FilmDictationPill& pill, double W, double H, double t) {
    const double cx = pill.cx * W, cy = pill.cy * H;
    const double ph = std::max(0.072 * H, 11.0);
    // The pill's length is 3.55 times its height, and 1.775 is half of that, which centres it on
    // cx.
    const QRectF shape(cx - 1.775 * ph, cy - ph / 2, 3.55 * ph, ph);
    p.save();
    p.setOpacity(p.opacity() * std::clamp(pill.alpha, 0.0, 1.0));
    const QPainterPath capsule = FilmKit::roundedPath(shape, ph / 2);
    p.fillPath(capsule, QColor::fromRgbF(14 / 255.0f, 16 / 255.0f, 22 / 255.0f, 0.96f));
    p.strokePath(capsule, QPen(FilmKit::accent(0.32), 1));
    FilmKit::disc(p, hexColor("#5be3a1"), QPointF(shape.left() + 0.56 * ph, cy), 0.17 * ph);
    for (int i = 0; i < 9; ++i) {
        // Each bar's height is a function of t and its index alone, so the same moment looks the
        // same again. The index shifts the phase, so neighbours differ. The height stays between
        // about 0.2 and 0.58 of the pill's height, and so inside it.
        const double J = 0.58 * ph *
                         (0.35 + 0.65 * std::abs(std::sin(7 * t + 0.9 * i)) * (0.6 + 0.4 * std::sin(2.3 * t + i)));
        // The bars stand 0.24 ph apart and the ninth ends at 3.11 ph, short of the pill's end at
        // 3.55 ph.
        FilmKit::roundRect(p, hexColor("#eaf2ff"),
                           QRectF(shape.left() + 1.08 * ph + 0.24 * ph * i, cy - J / 2, 0.11 * ph, J),
                           std::min(0.055 * ph, J / 2));
    }
    p.restore();
}

void FilmPainter::pinnedBadge(QPainter& p, const FilmPinnedBadge& badge, double W, double H,
                              std::string_view language) {
    const double progress = std::max(badge.progress, 0.0);
    if (!(progress > 0.05))
        return;
    p.save();
    // Opacity stops at 1 while the size below keeps following the progress, so a progress above 1
    // enlarges the badge without asking for an opacity out of range.
    p.setOpacity(p.opacity() * std::min(progress, 1.0));
    // The lower limit applies before the progress, so a small canvas still sees the badge grow. At
    // H = 500 and a progress of 0.5 the height is 14.5.
    const double c = std::max(0.058 * H, 12.0) * progress;
    const double width = 3.85 * c;
    // Most of the badge, 88% of its width, lies to the left of its anchor, and it hangs a quarter
    // of its height below it.
    const double left = badge.x * W - 0.88 * width, top = badge.y * H + 0.25 * c;
    const QPainterPath capsule = FilmKit::roundedPath(QRectF(left, top, width, c), c / 2);
    p.fillPath(capsule, hexColor("#12151d"));
    p.strokePath(capsule, QPen(FilmKit::accent(0.72), 1));
    FilmKit::disc(p, hexColor("#eaf2ff"), QPointF(left + 0.46 * c, top + 0.5 * c), std::max(0.15 * c, 1.4));
    const double size = std::max(std::round(0.46 * c), 6.5);
    centredText(p, shown("PINNED", language), nightFont(size, QFont::DemiBold), hexColor("#eaf2ff"), left + 0.59 * width,
                top + 0.52 * c + 0.35 * size);
    p.restore();
}

void FilmPainter::levelLabel(QPainter& p, const FilmLevelLabel& label, double W, double H,
                             std::string_view language) {
    if (!(label.opacity > 0))
        return;
    // The label's place is fixed on the canvas. Its opacity goes into the colour instead of the
    // painter, so no save and restore is needed.
    const double size = std::max(0.045 * H, 9.0);
    centredText(p, shown(label.text, language), nightFont(size, QFont::DemiBold), hexColor("#eaf2ff", label.opacity),
                0.26 * W, 0.87 * H + 0.35 * size);
}

void FilmPainter::screensFilm(QPainter& p, const FilmFrame& frame, double W, double H, double t, double time,
                              std::string_view language) {
    (void)t;
    p.save();
    p.setClipRect(QRectF(0, 0, W, H), Qt::IntersectClip);
    // This plain backdrop takes the place of the desktop, which each monitor paints for itself
    // through paint.
    QRadialGradient backdrop(QPointF(0.5 * W, 0.36 * H), std::max(0.72 * W, 0.01));
    backdrop.setColorAt(0, hexColor("#10131c"));
    backdrop.setColorAt(1, hexColor("#040507"));
    p.fillRect(QRectF(0, 0, W, H), backdrop);
    p.restore();

    const double s = std::max(0.034 * H, 10.0);
    for (std::size_t i = 0; i < frame.monitors.size(); ++i) {
        const FilmMonitor& monitor = frame.monitors[i];
        const FilmScreenRect screen = screensMonitorRect(int(i), W, H);
        const double x = screen.x, y = screen.y, w = screen.w, h = screen.h, bottom = y + h;
        // The neck and the foot are both centred under the screen. The foot starts 0.065 H down,
        // just before the neck ends at 0.07 H, so there is no gap between them.
        FilmKit::roundRect(p, hexColor("#181b23"), QRectF(x + 0.44 * w, bottom, 0.12 * w, 0.07 * H),
                           std::min({0.035 * H, 0.06 * w, 2.0}));
        FilmKit::roundRect(p, hexColor("#222631"), QRectF(x + 0.32 * w, bottom + 0.065 * H, 0.36 * w, 0.012 * H),
                           std::min({0.006 * H, 0.18 * w, 3.0}));
        // The bezel is drawn larger than the screen on all sides and before its contents, which
        // leaves a frame of this width showing: 7 points for a screen 200 high.
        const double e = std::max(0.035 * h, 3.0);
        const QRectF bezel(x - e, y - e, w + 2 * e, h + 2 * e);
        const QPainterPath bezelShape =
            FilmKit::roundedPath(bezel, std::min({bezel.height() / 2, bezel.width() / 2, 2 * e}));
        p.fillPath(bezelShape, hexColor("#111319"));
        p.strokePath(bezelShape, QPen(FilmKit::accent(monitor.leftAlone ? 0.1 : 0.2), 1));

        p.save();
        // The clip is set in canvas coordinates, before the shift. After it, the scene is painted
        // at the origin as though the screen were a whole canvas of w × h, so its fractions and
        // sizes follow the monitor. The restore undoes both for the captions and the next monitor.
        p.setClipRect(QRectF(x, y, w, h), Qt::IntersectClip);
        p.translate(x, y);
        paint(p, monitor.scene, w, h, time, language);
        p.restore();

        const double middle = x + w / 2;
        centredText(p, shown(monitor.name, language), nightFont(s, QFont::DemiBold), hexColor("#c5cbd8"), middle,
                    bottom + 0.13 * H + 0.35 * s);
        // The second caption is smaller and sits 1.55 text sizes below the first one's middle; it
        // tells a covered monitor from one that is left alone.
        centredText(p, shown(monitor.leftAlone ? "Left alone" : "Covered", language),
                    nightFont(0.85 * s, QFont::DemiBold), hexColor(monitor.leftAlone ? "#7a8191" : "#9ec5ff"), middle,
                    bottom + 0.13 * H + 1.55 * s + 0.35 * 0.85 * s);
    }
}

} // namespace nokto
