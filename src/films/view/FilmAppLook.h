#pragma once

#include "films/FilmScene.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace nokto {

// The inside of one film window in the look of its app: two browsers, a video site, two AI chat apps, an
// agent's workspace and a messenger, in miniature. Three looks move with the window's options: answers
// appear line by line with `reveal`, an AI app at work pulses a green dot, a new message grows in with
// `newMsg`.
class FilmAppLook {
public:
    struct Input {
        FilmApp app = FilmApp::chrome;
        FilmOpts o;
        QRectF window;
        double unit = 4; // the title-bar unit u
        double time = 0;
    };

    // Paints the look into the window (the caller has filled and clipped its body); the video site returns
    // the rectangle of its player, every other look none.
    static std::optional<QRectF> paint(QPainter& p, const Input& in);

    // A fixed pseudo-random number in 0…1 for n: the same n always gives the same bar.
    static double hash(double n);
};

} // namespace nokto
