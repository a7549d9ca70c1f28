// The film of three monitors, two covered and one left alone.
#include "films/FilmScriptParts.h"

#include <cmath>

namespace nokto::filmscripts {

FilmFrame screens(const FilmTime& t) {
    const double s = t.t();
    // The two covered monitors share B: dark from 2 to full at 3, then lit at once at 7.6, 0.6 s
    // after the pointer appears on the main one.
    const double B = t.ramp(2, 1) * t.before(7.6);
    FilmFrame frame;

    FilmMonitor second{.name = "Screen 2", .leftAlone = false};
    second.scene.bg = B;
    second.scene.windows = {{.app = FilmApp::safari, .f = {0.12, 0.15, 0.7, 0.68}, .dark = B}};

    FilmMonitor main{.name = "Screen 1", .leftAlone = false};
    main.scene.bg = B;
    main.scene.windows = {
        {.app = FilmApp::chrome, .f = {0.05, 0.12, 0.5, 0.64}, .dark = B},
        {.app = FilmApp::yt, .f = {0.4, 0.22, 0.55, 0.6}, .dark = B, .videoLit = true},
    };
    if (s >= 7)
        main.scene.cursor = FilmPoint{0.2, 0.6};

    FilmMonitor third{.name = "Screen 3", .leftAlone = true};
    third.scene.windows = {{.app = FilmApp::ag, .f = {0.1, 0.14, 0.8, 0.7}, .dark = 0}};
    // The pointer sways between x = 0.37 and 0.43 on the monitor left alone, and at 7 it moves to
    // the main one, so just one monitor shows it.
    if (s >= 4 && s < 7)
        third.scene.cursor = FilmPoint{0.4 + 0.03 * std::sin(3 * s), 0.5};

    // Left to right, the order screensMonitorRect counts in: index 1 is the wide main monitor.
    frame.monitors = {second, main, third};
    return frame;
}

} // namespace nokto::filmscripts
