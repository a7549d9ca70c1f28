// The films of Work Focus, pinned windows, black or dimmed screens, and the windows chosen to stay lit.
#include "films/FilmKeyTexts.h"
#include "films/FilmScriptParts.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace nokto::filmscripts {

FilmFrame work(const FilmTime& t) {
    const double B = t.ramp(1, 1) * t.before(10);
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::chat, .f = {0.56, 0.62, 0.36, 0.27}, .dark = B * (1 - t.ramp(5.9, 0.4)), .halo = true},
        {.app = FilmApp::chrome, .f = {0.52, 0.09, 0.44, 0.48}, .dark = B * (1 - t.ramp(3.9, 0.4)), .halo = true},
        {.app = FilmApp::ag,
         .f = {0.04, 0.1, 0.46, 0.62},
         .dark = B * t.ramp(7.3, 0.4),
         .halo = true,
         .grace = t.countdown(5.8, 1.5)},
    };
    frame.scene.menuLit = t.ramp(8.9, 0.2) * (1 - t.ramp(10, 0.6));
    frame.scene.clicks = {{0.74, 0.76, t.t() - 5.8}};
    if (t.t() >= 4.8)
        frame.scene.cursor = t.track(
            {{4.8, 0.62, 0.36}, {5.6, 0.74, 0.76}, {7.9, 0.74, 0.76}, {8.6, 0.5, 0.012}, {9.4, 0.5, 0.012}});
    frame.scene.keys = escapeCaps(t, 9.7, 0.15, 9.4, 10.6);
    return frame;
}

FilmFrame pinned(const FilmTime& t) {
    const double B = t.ramp(1.6, 0.8) * t.before(7.2);
    const double q = (t.t() < 0.7 ? 0 : filmPop((t.t() - 0.7) / 0.3)) * (1 - t.ramp(5.8, 0.4));
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::chat, .f = {0.05, 0.12, 0.36, 0.56}, .dark = B * (1 - q), .halo = q > 0.5},
        {.app = FilmApp::chrome, .f = {0.46, 0.08, 0.5, 0.36}, .dark = B},
        {.app = FilmApp::yt, .f = {0.46, 0.48, 0.5, 0.44}, .dark = B, .videoLit = true},
    };
    frame.scene.keyLabels.assign(std::begin(pinKeyLabels), std::end(pinKeyLabels));
    const double K = t.ramp(0.4, 0.2) * (1 - t.ramp(1.2, 0.2));
    if (K > 0)
        frame.scene.keys = FilmKeyCaps{4, K};
    if (q > 0)
        frame.pinnedBadge = FilmPinnedBadge{0.41, 0.12, q};
    return frame;
}

FilmFrame dim(const FilmTime& t) {
    const double s = t.t();
    double R = 0;
    std::string label;
    if (s < 3) {
        R = t.ramp(0.2, 0.7);
        label = "Black";
    } else if (s < 6) {
        R = 1 - 0.5 * t.ramp(3, 0.5);
        label = "Dim 50%";
    } else {
        R = s >= 8.4 ? 0 : 0.5 + 0.25 * t.ramp(6, 0.5);
        label = "Dim 75%";
    }
    FilmFrame frame;
    frame.scene.bg = R;
    frame.scene.eclipseCut = false;
    frame.scene.windows = {
        {.app = FilmApp::safari, .f = {0.52, 0.08, 0.44, 0.4}, .dark = R},
        {.app = FilmApp::yt, .f = {0.52, 0.5, 0.44, 0.42}, .dark = R},
        {.app = FilmApp::ag, .f = {0.04, 0.1, 0.44, 0.66}, .dark = 0, .halo = true},
    };
    frame.levelLabel = FilmLevelLabel{label, 0.92 * std::min(2 * R, 1.0)};
    return frame;
}

FilmFrame windows(const FilmTime& t) {
    const double s = t.t();
    const double B = t.ramp(5, 0.8) * t.before(8.6);
    const double fade = 1 - t.ramp(5, 0.4);
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::chrome, .f = {0.56, 0.06, 0.4, 0.34}, .dark = B},
        {.app = FilmApp::yt, .f = {0.46, 0.46, 0.5, 0.46}, .dark = B, .videoLit = true},
        {.app = FilmApp::chatgpt, .f = {0.04, 0.08, 0.36, 0.4}, .dark = 0, .halo = true,
         .sel = t.outCubic(1.55, 0.3) * fade},
        {.app = FilmApp::ag, .f = {0.06, 0.52, 0.36, 0.4}, .dark = 0, .halo = true,
         .sel = t.outCubic(3.35, 0.3) * fade},
    };
    frame.scene.clicks = {{0.2, 0.28, s - 1.5}, {0.24, 0.72, s - 2.7}};
    if (s < 3.4)
        frame.scene.cursor =
            t.track({{0, 0.5, 0.92}, {1.3, 0.2, 0.28}, {1.65, 0.2, 0.28}, {2.5, 0.24, 0.72}, {3.4, 0.24, 0.72}});
    else if (s >= 8.6)
        frame.scene.cursor = t.track({{8.6, 0.5, 0.95}, {9.2, 0.4, 0.8}});
    return frame;
}

} // namespace nokto::filmscripts
