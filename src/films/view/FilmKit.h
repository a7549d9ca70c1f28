#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <string_view>

class QPainter;

namespace nokto {

// Which way an arc runs between its angles, angles being measured on the y-down picture (0 points right,
// π/2 points down): `increasing` runs from the start angle through larger angles, which on screen is
// clockwise; `decreasing` runs the other way.
enum class ArcDirection { increasing, decreasing };

// The stock painters the film pictures share: colours, capsules and rounded rectangles, the logo glyph, the
// eclipse darkening, the playing video picture, typing dots and chat bubbles. Everything is drawn in points
// on a y-down painter; a painter that clips or changes the transform restores the painter afterwards.
class FilmKit {
public:
    // The colour of a "#rrggbb" text at an alpha.
    static QColor color(std::string_view hex, double alpha = 1);
    static QColor paper(double alpha) { return QColor::fromRgbF(244 / 255.0, 245 / 255.0, 247 / 255.0, alpha); }
    static QColor accent(double alpha) { return color("#9ec5ff", alpha); }
    static QColor paleAccent(double alpha) { return color("#eaf2ff", alpha); }

    // The arc of a circle from `start` to `end` radians in the given direction, as a path of its own.
    static QPainterPath arc(QPointF centre, double radius, double start, double end, ArcDirection direction);

    // Filled only when both sides are positive.
    static void capsule(QPainter& p, const QColor& colour, const QRectF& rect);
    // Sizes below zero count as zero; the radius is held within half of each side.
    static void roundRect(QPainter& p, const QColor& colour, const QRectF& rect, double radius);
    static void disc(QPainter& p, const QColor& colour, QPointF centre, double radius);
    static QPainterPath roundedPath(const QRectF& rect, double radius);

    // The product mark in miniature: a black moon with a lit rim, its glow and a spark.
    static void logoGlyph(QPainter& p, double cx, double cy, double r);
    // The eclipse going-dark look over a rectangle at a progress of 0…1.
    static void eclipse(QPainter& p, const QRectF& rect, double cornerRadius, double progress);
    // Where the video plays in a window.
    static QRectF videoRect(const QRectF& window);
    // The playing video picture (a moonlit landscape with a progress bar) at film time t.
    static void video(QPainter& p, const QRectF& rect, double t);
    static void typingDots(QPainter& p, double x, double y, double size);
    // A chat bubble with one line of text inside, in a conversation pane.
    struct Bubble {
        bool outgoing = false;
        std::string_view hex;
        std::optional<QColor> stroke;
        double top = 0;
        double widthFraction = 0;
        double scale = 1;
        double containerWidth = 0;
        double unit = 0;
        double containerX = 0;
    };
    static void bubble(QPainter& p, const Bubble& bubble);

    // The desktop picture behind every film: gradient, grid, menu bar and Dock.
    static void paintDesk(QPainter& p, double w, double h);

    // A path stroked with a blurred shadow of its own stroke under it.
    static void strokeWithShadow(QPainter& p, const QPainterPath& path, const QPen& pen, const QColor& shadow,
                                 double blur, QPointF offset = {});
    // Pixels per point of the painter's current transform on its device.
    static double pixelScale(const QPainter& p);
};

} // namespace nokto
