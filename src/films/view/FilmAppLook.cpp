/*
 * Draws miniature app windows from flat rectangles, capsules and discs, sized in fractions of the
 * window's width and height and in multiples of the unit u. FilmAppLook::paint wraps the painter
 * and the window's origin in a LookCanvas and hands it to one function per app, picked by a
 * switch. Each function paints back to front, so the order of its calls decides what covers what.
 * Nothing is kept between frames: uneven bar lengths come from hash, and movement comes from the
 * values passed in.
 */
#include "films/view/FilmAppLook.h"

#include "films/FilmAppReveal.h"
#include "films/FilmTiming.h"
#include "films/view/FilmKit.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace nokto {

namespace {

QColor hex(std::string_view text, double alpha = 1) { return FilmKit::color(text, alpha); }
QColor paper(double alpha) { return FilmKit::paper(alpha); }
// fromRgbF takes channels from 0 to 1, so the byte values are divided by 255 first.
QColor mist(double alpha) { return QColor::fromRgbF(216 / 255.0f, 222 / 255.0f, 233 / 255.0f, float(alpha)); }

// Drawing in the window's own coordinates: rectangles are measured from its top-left corner.
class LookCanvas {
public:
    // Only the origin is kept, so nothing here stops a shape from running past the window's edge.
    // The painter is held by reference and must outlive the canvas.
    LookCanvas(QPainter& p, const QRectF& window) : m_p(p), m_x(window.x()), m_y(window.y()) {}

    // With the window at (100, 50), at(10, 5, 20, 8) gives the rectangle 20 by 8 at (110, 55).
    QRectF at(double left, double top, double w, double h) const { return {m_x + left, m_y + top, w, h}; }
    void rect(double l, double t, double w, double h, const QColor& c) { m_p.fillRect(at(l, t, w, h), c); }
    void bar(double l, double t, double w, double h, const QColor& c) { FilmKit::capsule(m_p, c, at(l, t, w, h)); }
    void block(double l, double t, double w, double h, double r, const QColor& c) {
        FilmKit::roundRect(m_p, c, at(l, t, w, h), r);
    }
    void outline(double l, double t, double w, double h, double r, const QColor& c, double width) {
        m_p.strokePath(FilmKit::roundedPath(at(l, t, w, h), r), QPen(c, width));
    }
    void disc(double cx, double cy, double radius, const QColor& c) {
        FilmKit::disc(m_p, c, QPointF(m_x + cx, m_y + cy), radius);
    }
    void dots(double u, double cy) { FilmKit::typingDots(m_p, m_x + 0.55 * u, m_y + cy, u); }
    // Drawing through the painter directly skips the shift that at() adds, so such calls need x()
    // and y() added, or a rectangle that already includes the origin.
    QPainter& painter() { return m_p; }
    double x() const { return m_x; }
    double y() const { return m_y; }

private:
    QPainter& m_p;
    double m_x;
    double m_y;
};

void chrome(LookCanvas& c, double w, double h, double u) {
    c.rect(0, 0, w, h, hex("#1d2029"));
    c.rect(0, 0, w, u, hex("#14171f"));
    c.dots(u, 0.5 * u);
    // The radius is capped at half the tab's width (0.13 w) and half its height (0.425 u), so a
    // very narrow window still gets a valid rounded shape.
    c.block(1.9 * u, 0.22 * u, 0.26 * w, 0.85 * u, std::min({0.2 * u, 0.13 * w, 0.425 * u}), hex("#252934"));
    c.disc(1.9 * u + 0.38 * u, 0.58 * u, std::max(0.11 * u, 0.1), hex("#9ec5ff"));
    c.bar(2.58 * u, 0.52 * u, 0.13 * w, 0.13 * u, paper(0.72));
    // Starts 0.45 u beyond the right edge of the active tab, which ends at 1.9 u + 0.26 w.
    c.bar(1.9 * u + 0.26 * w + 0.45 * u, 0.52 * u, 0.1092 * w, 0.13 * u, paper(0.28));
    c.rect(0, u, w, 0.9 * u, hex("#191c24"));
    c.block(1.6 * u, 1.18 * u, w - 2.6 * u, 0.56 * u, 0.28 * u, hex("#12151d"));
    c.bar(2.1 * u, 1.4 * u, 0.26 * w, 0.12 * u, FilmKit::accent(0.45));
    c.rect(0, 1.9 * u, w, 1, hex("#ffffff", 0.06));
    // Page content hangs from the lower edge of the toolbar: fixed offsets below it scale with h,
    // bar thickness with u. For h = 200 and u = 10, top is 19 and the first text line sits at 19 +
    // 0.165 * 200 = 52.
    const double top = 1.9 * u;
    c.bar(0.08 * w, top + 0.075 * h, 0.4032 * w, 0.24 * u, hex("#f4f5f7"));
    const double lineTops[] = {0.165, 0.22, 0.275, 0.33};
    const double lineWidths[] = {0.7896, 0.7224, 0.756, 0.4872};
    for (int i = 0; i < 4; ++i)
        c.bar(0.08 * w, top + lineTops[i] * h, lineWidths[i] * w, 0.13 * u, mist(0.42));
    c.block(0.08 * w, top + 0.41 * h, 0.3948 * w, 0.2 * h, 0.22 * u, hex("#252934"));
    // The text column is 0.84 w wide with margins of 0.08 w. The left card ends at 0.4748 w, this
    // one runs from 0.5252 w to 0.92 w, so it closes flush with the column.
    c.block(0.08 * w + 0.4452 * w, top + 0.41 * h, 0.3948 * w, 0.2 * h, 0.22 * u, hex("#202430"));
    c.outline(0.08 * w, top + 0.41 * h, 0.3948 * w, 0.2 * h, 0.22 * u, FilmKit::accent(0.16), 0.75);
    c.bar(0.08 * w, top + 0.66 * h, 0.7224 * w, 0.13 * u, mist(0.34));
    c.bar(0.08 * w, top + 0.715 * h, 0.5376 * w, 0.13 * u, mist(0.34));
}

void safari(LookCanvas& c, double w, double h, double u) {
    c.rect(0, 0, w, h, hex("#1b1e27"));
    c.rect(0, 0, w, 1.2 * u, hex("#14171f"));
    // The hairline is placed 0.8 above the bar's lower edge so that it lies inside the bar and
    // ends exactly where the page begins.
    c.rect(0, 1.2 * u - 0.8, w, 0.8, hex("#ffffff", 0.07));
    c.dots(u, 0.6 * u);
    c.block(0.28 * w, 0.264 * u, 0.44 * w, 0.648 * u, 0.24 * u, hex("#222631"));
    // Centred in the address field: 0.3988 w plus half of 0.2024 w is 0.5 w.
    c.bar(0.3988 * w, 0.516 * u, 0.2024 * w, 0.13 * u, paper(0.45));
    const double top = 1.2 * u;
    // The radius may not exceed half the card's height, 0.14 h, which matters when the window is
    // low compared with u.
    c.block(0.06 * w, top + 0.06 * h, 0.4136 * w, 0.28 * h, std::min(0.2 * u, 0.14 * h), hex("#252934"));
    c.block(0.06 * w + 0.4488 * w, top + 0.06 * h, 0.4312 * w, 0.28 * h, std::min(0.2 * u, 0.14 * h),
            hex("#212530"));
    c.bar(0.06 * w, top + 0.41 * h, 0.4928 * w, 0.22 * u, hex("#f4f5f7"));
    const double tops[] = {0.495, 0.553, 0.611, 0.669};
    // Fractions of the 0.88 w column, not of the window: the first line is 0.95 * 0.88 w = 0.836 w
    // long.
    const double widths[] = {0.95, 0.88, 0.92, 0.68};
    for (int i = 0; i < 4; ++i)
        c.bar(0.06 * w, top + tops[i] * h, 0.88 * w * widths[i], 0.13 * u, mist(0.4));
}

QRectF yt(LookCanvas& c, const QRectF& window, double u, double t) {
    const double w = window.width(), h = window.height();
    c.rect(0, 0, w, h, hex("#0b0c10"));
    c.rect(0, 0, w, u, hex("#101218"));
    c.dots(u, 0.5 * u);
    c.block(0.3 * w, 0.22 * u, 0.4 * w, 0.56 * u, 0.28 * u, hex("#181b24"));
    // V already includes the window's origin, so everything placed from it below goes straight to
    // the painter; sending it through the canvas would add the origin twice.
    const QRectF V = FilmKit::videoRect(window);
    FilmKit::video(c.painter(), V, t);
    QPainter& p = c.painter();
    FilmKit::capsule(p, hex("#f4f5f7"), QRectF(V.left(), V.bottom() + 0.045 * h, 0.68 * V.width(), 0.2 * u));
    FilmKit::disc(p, hex("#232836"), QPointF(V.left() + 0.28 * u, V.bottom() + 0.115 * h), 0.24 * u);
    FilmKit::capsule(p, mist(0.48), QRectF(V.left() + 0.7 * u, V.bottom() + 0.105 * h, 0.26 * V.width(), 0.14 * u));
    // Right-aligned with the player, since 0.72 + 0.28 of its width reaches its right edge.
    FilmKit::roundRect(p, hex("#191d27"),
                       QRectF(V.left() + 0.72 * V.width(), V.bottom() + 0.09 * h, 0.28 * V.width(), 0.46 * u),
                       0.23 * u);
    const double cx = V.right() + 0.025 * w;
    // The side column runs from just right of the player to 0.97 w. window.x() is added because cx
    // is already an absolute position.
    const double cw = window.x() + 0.97 * w - cx;
    // Thumbnails keep a 16:9 shape. With cw = 100 they are 48 by 27, and at h = 400 the rows
    // repeat every 0.03 * 400 + 27 = 39.
    const double tw = 0.48 * cw, th = tw * 9 / 16;
    for (int j = 0; j < 6; ++j) {
        const double top = V.top() + j * (0.03 * h + th);
        FilmKit::roundRect(p, hex(j % 2 == 0 ? "#171a23" : "#1d212c"), QRectF(cx, top, tw, th), 0.12 * u);
        FilmKit::capsule(p, paper(0.64), QRectF(cx + tw + 0.05 * cw, top + 0.12 * th, 0.42 * cw, 0.13 * u));
        FilmKit::capsule(p, mist(0.3), QRectF(cx + tw + 0.05 * cw, top + 0.48 * th, 0.3 * cw, 0.11 * u));
    }
    return V;
}

void chatgpt(LookCanvas& c, double w, double h, double u, double reveal) {
    // m is the sidebar's width and the left edge of the main pane, M is the pane's width, and mc
    // is its centre at 0.61 w.
    const double m = 0.22 * w, M = 0.78 * w, mc = 0.22 * w + 0.39 * w;
    c.rect(0, 0, w, h, hex("#101218"));
    c.rect(0, 0, 0.22 * w, h, hex("#0b0c10"));
    c.dots(u, 0.5 * u);
    c.bar(0.0264 * w, 1.6 * u, 0.22 * w * (0.48 + 0.3 * FilmAppLook::hash(3)), 0.13 * u, hex("#eaf2ff"));
    // Rows continue the grid of the highlighted one above: j = 4 lands at 2.22 u and j = 10 at
    // 5.94 u. Each bar is 48 to 78 percent of the sidebar's width, so with its 12 percent inset it
    // stays inside.
    for (int j = 4; j <= 10; ++j)
        c.bar(0.0264 * w, 1.6 * u + 0.62 * u * (j - 3), 0.22 * w * (0.48 + 0.3 * FilmAppLook::hash(j)), 0.13 * u,
              mist(0.26));
    c.block(mc + 0.05 * M, 1.4 * u, 0.38 * M, 0.78 * u, 0.38 * u, hex("#1c202a"));
    c.bar(mc + 0.09 * M, 1.72 * u, 0.28 * M, 0.13 * u, hex("#f4f5f7"));
    const double widths[] = {0.62, 0.7, 0.5, 0.66, 0.4};
    const double tops[] = {2.8, 3.35, 3.9, 4.45, 5.0};
    // Both arrays hold five entries, so the line count for this app must not go above five. Adding
    // a line means extending both arrays together.
    for (int k = 0; k < filmAnswerLinesShown(FilmApp::chatgpt, reveal); ++k)
        c.bar(m + 0.1 * M, tops[k] * u, 0.8 * M * widths[k], 0.13 * u, FilmKit::paleAccent(0.72));
    c.block(mc - 0.39 * M, h - 1.72 * u, 0.78 * M, 1.12 * u, 0.56 * u, hex("#171a23"));
    c.outline(mc - 0.39 * M, h - 1.72 * u, 0.78 * M, 1.12 * u, 0.56 * u, hex("#ffffff", 0.08), 0.75);
    c.bar(mc - 0.39 * M + 0.56 * u, h - 1.72 * u + 0.4816 * u, 0.273 * M, 0.13 * u, mist(0.35));
    // The button is centred on the input box vertically: the box starts 1.72 u above the bottom
    // and is 1.12 u high, which puts its middle at h - 1.16 u.
    c.disc(mc + 0.39 * M - 0.616 * u, h - 1.16 * u, 0.336 * u, hex("#9ec5ff"));
}

void claude(LookCanvas& c, double w, double h, double u, double t, const FilmOpts& o) {
    // The main pane is 0.8 w wide; the text column takes 76 percent of it with 12 percent on each
    // side, so it spans 0.296 w to 0.904 w.
    const double i0 = 0.2 * w + 0.096 * w, iw = 0.608 * w;
    c.rect(0, 0, w, h, hex("#1c1f28"));
    c.rect(0, 0, 0.2 * w, h, hex("#141720"));
    c.dots(u, 0.5 * u);
    c.bar(0.028 * w, 1.6 * u, 0.2 * w * (0.45 + 0.34 * FilmAppLook::hash(11)), 0.13 * u, mist(0.65));
    for (int j = 12; j <= 18; ++j)
        c.bar(0.028 * w, 1.6 * u + 0.62 * u * (j - 11), 0.2 * w * (0.45 + 0.34 * FilmAppLook::hash(j)), 0.13 * u,
              mist(0.24));
    c.block(i0 + 0.4 * iw, 1.3 * u, 0.6 * iw, 0.95 * u, 0.24 * u, hex("#252934"));
    c.bar(i0 + 0.45 * iw, 1.54 * u, 0.45 * iw, 0.13 * u, hex("#f4f5f7"));
    c.bar(i0 + 0.45 * iw, 1.82 * u, 0.3 * iw, 0.13 * u, mist(0.6));
    // One width per answer line, seven in all, which is the upper bound for the count used in the
    // loop.
    const double widths[] = {0.95, 0.88, 0.92, 0.7, 0.85, 0.5, 0.8};
    for (int i = 0; i < filmAnswerLinesShown(FilmApp::claude, o.reveal); ++i)
        c.bar(i0, (2.8 + 0.5 * i) * u, iw * widths[i], 0.14 * u, FilmKit::paleAccent(0.76));
    if (o.working) {
        // The dot uses the same 2.8 u start and 0.5 u spacing as the answer lines, so a line value
        // of 3 puts it beside the fourth line. The value is a double, so it may also lie between
        // two lines.
        const double line = filmActivityDotLine(o.reveal);
        // The sine is mapped to a factor between 0.8 and 1.2, so the radius swings from 0.128 u to
        // 0.192 u and is 0.16 u at t = 0.
        c.disc(i0 + 0.2 * u, (2.8 + 0.5 * line) * u + 0.08 * u,
               0.16 * u * (0.8 + 0.4 * (0.5 + 0.5 * std::sin(6 * t))), hex("#5be3a1"));
    }
    c.block(i0, h - 2.05 * u, iw, 1.45 * u, 0.36 * u, hex("#13161e"));
    c.outline(i0, h - 2.05 * u, iw, 1.45 * u, 0.36 * u, FilmKit::accent(0.22), 0.85);
    c.bar(i0 + 0.4 * u, h - 2.05 * u + 0.493 * u, 0.4 * iw, 0.13 * u, mist(0.35));
    c.block(i0 + iw - 0.95 * u, h - 1.42 * u, 0.62 * u, 0.56 * u, 0.16 * u, hex("#9ec5ff"));
}

void agentWorkspace(LookCanvas& c, double w, double h, double u, double reveal) {
    // Four columns that together fill the width: icon strip 0.05, file tree 0.16, editor 0.51 and
    // answer panel 0.28.
    const double a = 0.05 * w, tx = 0.05 * w, tw = 0.16 * w, ex = 0.21 * w, ew = 0.51 * w, px = 0.72 * w,
                 pw = 0.28 * w;
    c.rect(0, 0, w, h, hex("#0b0c10"));
    c.rect(0, 0, w, u, hex("#111319"));
    c.rect(0, u - 0.75, w, 0.75, hex("#ffffff", 0.06));
    c.dots(u, 0.5 * u);
    c.bar(0.4 * w, 0.43 * u, 0.2 * w, 0.14 * u, paper(0.34));
    c.disc(w - 0.65 * u, 0.5 * u, std::max(0.16 * u, 1.5), hex("#5be3a1"));
    // The columns start at u but are h high, so they reach past the bottom edge and rely on the
    // caller's clip.
    c.rect(0, u, a, h, hex("#08090d"));
    for (int j = 0; j < 4; ++j)
        c.block(0.25 * a, 1.4 * u + 1.1 * a * j, 0.5 * a, 0.5 * a, 0.12 * a, j == 0 ? hex("#9ec5ff") : paper(0.22));
    c.rect(tx, u, tw, h, hex("#0e1016"));
    // Every third row is indented less, like a folder among its files. The 20 added to j gives
    // these bars their own hash values.
    for (int j = 0; j < 10; ++j)
        c.bar(tx + tw * (j % 3 == 0 ? 0.12 : 0.22), 1.5 * u + 0.5 * u * j, tw * (0.4 + 0.35 * FilmAppLook::hash(j + 20)),
              0.12 * u, j == 3 ? hex("#eaf2ff") : mist(0.28));
    static constexpr std::array<int, 16> indent = {0, 1, 1, 2, 2, 2, 1, 1, 0, 0, 1, 2, 1, 0, 1, 0};
    static constexpr std::array<std::string_view, 6> syntax = {"#9ec5ff", "#f4f5f7", "#7fa8ff",
                                                               "#647084", "#eaf2ff", "#5be3a1"};
    for (int j = 0; j < 16; ++j) {
        const double ly = 1.5 * u + 0.46 * u * j;
        c.bar(ex + 0.04 * ew, ly, 0.035 * ew, 0.11 * u, hex("#ffffff", 0.16));
        double x = ex + ew * (0.12 + 0.06 * indent[std::size_t(j)]);
        // Gives one to three tokens per row. For row 0 the hash is 0, so it has a single token,
        // 0.08 ew wide, in the first colour.
        const int tokens = 1 + int(std::floor(3 * FilmAppLook::hash(7 * j)));
        for (int k = 0; k < tokens; ++k) {
            const double width = ew * (0.08 + 0.18 * FilmAppLook::hash(13 * j + k));
            // The remainder keeps the index inside the colour table even if the product should
            // round up to 6.
            const auto colour = std::size_t(std::floor(6 * FilmAppLook::hash(5 * j + 3 * k))) % syntax.size();
            c.bar(x, ly, width, 0.12 * u, hex(syntax[colour]));
            x += width + 0.025 * ew;
        }
    }
    // Painted after the code rows, so a row long enough to leave the editor column disappears
    // under this panel.
    c.rect(px, u, pw, h, hex("#0f1117"));
    c.rect(px, u, 0.75, h, hex("#ffffff", 0.06));
    const double tops[] = {1.6, 2.1, 2.6, 3.1, 3.6};
    const double widths[] = {0.8, 0.6, 0.85, 0.7, 0.5};
    for (int k = 0; k < filmAnswerLinesShown(FilmApp::ag, reveal); ++k)
        c.bar(px + 0.1 * pw, tops[k] * u, 0.8 * pw * widths[k], 0.12 * u, FilmKit::paleAccent(0.65));
    c.block(px + 0.08 * pw, h - 1.6 * u, 0.84 * pw, u, 0.25 * u, hex("#161922"));
    // Sits 0.15 u from the top, bottom and right edges of the input box.
    c.block(px + 0.92 * pw - 0.85 * u, h - 1.45 * u, 0.7 * u, 0.7 * u, 0.18 * u, hex("#9ec5ff"));
}

void messenger(LookCanvas& c, double w, double h, double u, double newMsg) {
    const double L = 0.36 * w, pl = 0.36 * w, P = 0.64 * w;
    c.rect(0, 0, w, h, hex("#0b0d12"));
    c.rect(0, 0, L, h, hex("#10131a"));
    c.rect(0, 0, w, u, hex("#141821"));
    c.dots(u, 0.5 * u);
    for (int j = 0; j < 6; ++j) {
        const double ry = 1.2 * u + 1.15 * u * j;
        if (j == 0)
            c.rect(0, ry - 0.15 * u, L, 1.1 * u, hex("#1a1f2b"));
        c.disc(0.65 * u, ry + 0.4 * u, 0.34 * u, hex(j == 0 ? "#2d364a" : "#202532"));
        c.bar(1.25 * u, ry + 0.16 * u, 0.44 * L, 0.13 * u, paper(j == 0 ? 0.86 : 0.48));
        c.bar(1.25 * u, ry + 0.5 * u, 0.34 * L, 0.11 * u, mist(0.28));
        // The badge on the selected chat and the new bubble below are driven by the same newMsg,
        // so they pop in together.
        if (j == 0 && newMsg > 0)
            c.disc(L - 0.5 * u, ry + 0.45 * u, 0.22 * u * filmPop(newMsg), hex("#5be3a1"));
    }
    c.rect(pl, u, P, 1.05 * u, hex("#12151e"));
    c.disc(pl + 0.65 * u, 1.52 * u, 0.32 * u, hex("#2d364a"));
    c.bar(pl + 1.2 * u, 1.44 * u, 0.26 * P, 0.14 * u, hex("#f4f5f7"));
    QPainter& p = c.painter();
    // Takes a top measured from the window and a width as a fraction of the chat pane. The bubble
    // is drawn in the painter's coordinates, hence the added c.y() and c.x().
    auto message = [&](bool outgoing, std::string_view fill, std::optional<QColor> stroke, double top,
                       double fraction, double scale) {
        FilmKit::bubble(p, {.outgoing = outgoing, .hex = fill, .stroke = stroke, .top = c.y() + top,
                            .widthFraction = fraction, .scale = scale, .containerWidth = P, .unit = u,
                            .containerX = c.x() + pl});
    };
    message(false, "#191d27", std::nullopt, 2.55 * u, 0.45, 1);
    message(true, "#1e2636", FilmKit::accent(0.28), 3.55 * u, 0.38, 1);
    message(false, "#191d27", std::nullopt, 4.55 * u, 0.3, 1);
    if (newMsg > 0) {
        // The fade is multiplied into the opacity already set, so a window that is itself fading
        // stays consistent. The bubble is fully opaque from newMsg = 0.5 on, and restore keeps the
        // fade off the input bar.
        p.save();
        p.setOpacity(p.opacity() * std::min(2 * newMsg, 1.0));
        message(false, "#132620", hex("#5be3a1", 0.58), 5.55 * u, 0.52, filmPop(newMsg));
        p.restore();
    }
    // Comes after the bubbles so that in a low window they slide under the input bar instead of
    // over it.
    c.rect(pl, h - 1.15 * u, P, 1.15 * u, hex("#10131b"));
    c.block(pl + 0.06 * P, h - 0.92 * u, 0.8 * P, 0.66 * u, 0.33 * u, hex("#191d27"));
}

} // namespace

double FilmAppLook::hash(double n) {
    const double v = 43758.5453 * std::sin(12.9898 * n);
    // Subtracting the floor yields a non-negative fraction for negative values too: -3.2 becomes
    // 0.8.
    return v - std::floor(v);
}

std::optional<QRectF> FilmAppLook::paint(QPainter& p, const Input& in) {
    LookCanvas c(p, in.window);
    const double w = in.window.width(), h = in.window.height(), u = in.unit;
    switch (in.app) {
    case FilmApp::chrome: chrome(c, w, h, u); return std::nullopt;
    case FilmApp::safari: safari(c, w, h, u); return std::nullopt;
    case FilmApp::yt: return yt(c, in.window, u, in.time);
    case FilmApp::chatgpt: chatgpt(c, w, h, u, in.o.reveal); return std::nullopt;
    case FilmApp::claude: claude(c, w, h, u, in.time, in.o); return std::nullopt;
    case FilmApp::ag: agentWorkspace(c, w, h, u, in.o.reveal); return std::nullopt;
    case FilmApp::chat: messenger(c, w, h, u, in.o.newMsg); return std::nullopt;
    }
    // Reached only when app holds a value outside the listed cases; nothing is painted then.
    return std::nullopt;
}

} // namespace nokto
