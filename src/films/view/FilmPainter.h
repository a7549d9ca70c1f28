#pragma once

#include "films/FilmFrame.h"
#include "films/ModeFilmKind.h"

#include <QImage>
#include <QRectF>

#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace nokto {

// Draws the mode films: one entry that brings a time into the film's loop, builds the frame from it and paints
// it, and the painters of a scene, its windows and the films' overlays. Canvas words are shown in `language`.
class FilmPainter {
public:
    // One frame of the film at `time` (seconds, brought into the loop) on a W × H canvas.
    static void draw(QPainter& p, ModeFilmKind kind, double W, double H, double time, std::string_view language);
    // The same frame as an image of W × H points at `scale` pixels a point.
    static QImage render(ModeFilmKind kind, double W, double H, double scale, double time, std::string_view language);

    // The scene on a W × H canvas; `time` drives the moving pictures (video, app looks).
    static void paint(QPainter& p, const FilmScene& scene, double W, double H, double time,
                      std::string_view language);
    // The frame of one window; the video site gives the rectangle of its player.
    static std::optional<QRectF> window(QPainter& p, const FilmWin& win, const QRectF& rect, double time);
    // The grace indicator of a window: twelve ticks, lit for the share of grace left.
    static void graceRing(QPainter& p, const QRectF& rect, double H, double grace);

    static void markTag(QPainter& p, const FilmMarkTag& tag, double W, double H, std::string_view language);
    static void dictationPill(QPainter& p, const FilmDictationPill& pill, double W, double H, double t);
    static void pinnedBadge(QPainter& p, const FilmPinnedBadge& badge, double W, double H, std::string_view language);
    static void levelLabel(QPainter& p, const FilmLevelLabel& label, double W, double H, std::string_view language);
    static void screensFilm(QPainter& p, const FilmFrame& frame, double W, double H, double t, double time,
                            std::string_view language);

    // The corner radius of a film window.
    static double cornerRadius(const QRectF& rect);
};

} // namespace nokto
