#pragma once

#include "films/FilmFrame.h"
#include "films/ModeFilmKind.h"

namespace nokto {

// The film time inside the loop: the remainder of `time` by the film's length (a time that is no number
// counts as 0).
double filmLoopTime(ModeFilmKind kind, double time);

// The frame of a film at film time t (inside the loop), built from t alone: any frame can be drawn in any
// order.
FilmFrame filmFrame(ModeFilmKind kind, double t);

// The screen of monitor `index` (0 to 2, left to right) of the screens film, in points of a W × H picture.
struct FilmScreenRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};
FilmScreenRect screensMonitorRect(int index, double W, double H);

} // namespace nokto
