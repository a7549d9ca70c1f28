// The films of a playing video: it stays lit in the black, glides to the centre, or only its picture stays lit.
#include "films/FilmScriptParts.h"

#include <cmath>

namespace nokto::filmscripts {

FilmFrame core(const FilmTime& t) {
    const double B = t.ramp(1.2, 1.2) * t.before(5.5);
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::chrome, .f = {0.05, 0.12, 0.5, 0.64}, .dark = B},
        {.app = FilmApp::yt, .f = {0.4, 0.22, 0.55, 0.6}, .dark = B, .videoLit = true},
    };
    if (t.t() < 1.1)
        frame.scene.cursor = FilmPoint{0.3 + 0.06 * std::sin(3 * t.t()), 0.5 + 0.05 * std::cos(2.4 * t.t())};
    else if (t.t() >= 5.3)
        frame.scene.cursor = t.track({{5.3, 0.55, 0.82}, {5.9, 0.32, 0.52}});
    return frame;
}

FilmFrame center(const FilmTime& t) {
    const double B = t.ramp(1, 1) * t.before(6.8);
    const double F = t.ramp(2, 1.3) * (1 - t.ramp(6.6, 1));
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::chrome, .f = {0.05, 0.12, 0.45, 0.6}, .dark = B},
        {.app = FilmApp::yt,
         .f = {0.53 - 0.35 * F, 0.43 - 0.27 * F, 0.42 + 0.22 * F, 0.44 + 0.22 * F},
         .dark = B,
         .videoLit = true},
    };
    if (t.t() < 1)
        frame.scene.cursor = FilmPoint{0.3 + 0.05 * std::sin(3 * t.t()), 0.5};
    else if (t.t() >= 6.3)
        frame.scene.cursor = t.track({{6.3, 0.6, 0.86}, {6.9, 0.35, 0.55}});
    return frame;
}

FilmFrame videoOnly(const FilmTime& t) {
    const double B = t.ramp(0.8, 1) * t.before(6.4);
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::safari, .f = {0.05, 0.1, 0.36, 0.5}, .dark = B},
        {.app = FilmApp::yt, .f = {0.3, 0.2, 0.64, 0.66}, .dark = t.ramp(2.6, 0.8) * t.before(6.4), .videoLit = true},
    };
    if (t.t() >= 6.4)
        frame.scene.cursor = t.track({{6.4, 0.5, 0.9}, {7.0, 0.4, 0.75}});
    return frame;
}

} // namespace nokto::filmscripts
