// The films of windows that light on their own while the screens are black: a new message, dictation and an
// app at work.
#include "films/FilmScriptParts.h"

#include <algorithm>

namespace nokto::filmscripts {

// The chat window's message progress stays 0 until 3.6 s and reaches 1 at 4.05 s, so at 3.825 s it
// is 0.5.
FilmFrame news(const FilmTime& t) {
    const double B = t.ramp(0.8, 1) * t.before(8.8);
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::safari, .f = {0.5, 0.07, 0.28, 0.28}, .dark = B},
        {.app = FilmApp::yt, .f = {0.47, 0.38, 0.49, 0.5}, .dark = B, .videoLit = true},
        {.app = FilmApp::chat,
         .f = {0.04, 0.13, 0.4, 0.58},
         .dark = B * (1 - t.ramp(3.7, 0.4)),
         .halo = true,
         .o = {.newMsg = clamp01((t.t() - 3.6) / 0.45)}},
    };
    // The key times match the branch limits. Between 0.8 s and 8.4 s neither branch runs, so the
    // cursor stays empty and no pointer is shown.
    if (t.t() < 0.8)
        frame.scene.cursor = t.track({{0, 0.25, 0.45}, {0.8, 0.3, 0.5}});
    else if (t.t() >= 8.4)
        frame.scene.cursor = t.track({{8.4, 0.86, 0.22}, {9.0, 0.7, 0.28}});
    return frame;
}

// The claude window's darkness is B while its first ramp is 0, nothing once that ramp is 1, and B
// again when the second reaches 1. The reveal is held at 0.15 at first, is 0.5 at 3.5 s and full
// at 5.2 s.
FilmFrame dictation(const FilmTime& t) {
    const double B = t.ramp(0.6, 0.8) * t.before(7.2);
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::claude,
         .f = {0.04, 0.12, 0.42, 0.6},
         .dark = B * (1 - t.ramp(1.6, 0.4) * (1 - t.ramp(5.4, 0.5))),
         .halo = true,
         .o = {.reveal = std::min(std::max((t.t() - 1.8) / 3.4, 0.15), 1.0)}},
        {.app = FilmApp::yt, .f = {0.5, 0.26, 0.46, 0.5}, .dark = B, .videoLit = true},
    };
    const double P = t.ramp(1.4, 0.3) * (1 - t.ramp(5.2, 0.3));
    if (P > 0)
        frame.dictationPill = FilmDictationPill{0.25, 0.79, P};
    return frame;
}

// The reveal waits at 0.15 until 1.6 s, then grows by 0.25 a second: 0.65 at 3.6 s and full at 5
// s, before the working state ends at 5.6 s.
FilmFrame busy(const FilmTime& t) {
    const double s = t.t();
    const double B = t.ramp(1, 0.8) * t.before(7.6);
    FilmFrame frame;
    frame.scene.bg = B;
    frame.scene.windows = {
        {.app = FilmApp::chrome, .f = {0.52, 0.1, 0.44, 0.4}, .dark = B},
        {.app = FilmApp::claude,
         .f = {0.04, 0.12, 0.44, 0.64},
         .dark = B * t.ramp(5.6, 0.5),
         .halo = true,
         .o = {.working = s > 1 && s < 5.6, .reveal = s < 1.6 ? 0.15 : std::min(0.15 + 0.25 * (s - 1.6), 1.0)}},
        {.app = FilmApp::yt, .f = {0.52, 0.48, 0.44, 0.44}, .dark = B, .videoLit = true},
    };
    if (s < 0.9)
        frame.scene.cursor = t.track({{0, 0.3, 0.74}, {0.75, 0.41, 0.69}, {0.9, 0.41, 0.69}});
    // The click sits where the pointer rests from 0.75 s to 0.9 s; before 0.75 s its age is
    // negative.
    frame.scene.clicks = {{0.41, 0.69, s - 0.75}};
    return frame;
}

} // namespace nokto::filmscripts
