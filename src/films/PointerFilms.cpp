// The films in which the pointer decides what is lit: Follow the mouse (on hover and on click) and Custom.
#include "films/FilmScriptParts.h"

namespace nokto::filmscripts {

namespace {

// The browser and the video that every pointer film shows on the right.
void addRightHandWindows(FilmFrame& frame, double B) {
    // Both windows darken with B, the value the calling scripts also give the background, so they
    // go dark in step with it.
    frame.scene.windows.push_back({.app = FilmApp::safari, .f = {0.5, 0.07, 0.28, 0.3}, .dark = B});
    frame.scene.windows.push_back({.app = FilmApp::yt, .f = {0.47, 0.38, 0.49, 0.5}, .dark = B, .videoLit = true});
}

// How lit the chat window is, from 0 to 1: up at the click at 2.7, fading from 5.5, full again
// from 5.65 when the pointer is back, and fading for the last time from 8.1.
double followClickChatLight(const FilmTime& t) {
    // The switch at 5.65 breaks off a fade that would have ended at 5.85: the light jumps from
    // about 0.69 back to 1.
    if (t.t() < 5.65)
        return t.ramp(2.7, 0.25) * (1 - t.ramp(5.5, 0.35));
    return 1 - t.ramp(8.1, 0.35);
}

// The ring runs down, fills up again when the pointer returns during the fade, then runs down once more.
double followClickChatGrace(const FilmTime& t) {
    // The stretches do not overlap, and outside them the ring is 0. The first countdown is empty
    // at 5.51, just as the fade in followClickChatLight begins; the refill then takes 0.31 s from
    // 5.64.
    const double s = t.t();
    if (s >= 4.01 && s < 5.64)
        return t.countdown(4.01, 1.5);
    if (s >= 5.64 && s < 5.95)
        return clamp01((s - 5.64) / 0.31);
    if (s >= 6.61 && s < 8.11)
        return t.countdown(6.61, 1.5);
    return 0;
}

// How far the vanished window is revealed, from 0 to 1; r1 and r2 are the starts of the two
// reveals. r2 must not lie before 16.8: the middle branch has reached 0 by 15.9, and the last one
// then starts from 0 without a jump.
double customShown(const FilmTime& t, double r1, double r2) {
    const double s = t.t();
    // At 12.7 the fade begun at 12.5 is half done; the pointer's return cuts it off, and the value
    // goes from about 0.5 to 1.
    if (s < 12.7)
        return t.ramp(r1, 0.25) * (1 - t.ramp(12.5, 0.4));
    if (s < 16.8)
        return 1 - t.ramp(15.5, 0.4);
    return t.ramp(r2, 0.25) * (1 - t.ramp(19.9, 0.4));
}

// The ring that goes with customShown: each countdown of 1.5 s runs out about when a fade there
// starts (12.5, 15.5, 19.9), and the refill from 12.68 belongs to the return at 12.7. Changing one
// of these times means changing the other function and the cursor track too.
double customGrace(const FilmTime& t) {
    const double s = t.t();
    if (s >= 11.01 && s < 12.68)
        return t.countdown(11.01, 1.5);
    if (s >= 12.68 && s < 12.98)
        return clamp01((s - 12.68) / 0.3);
    if (s >= 14.01 && s < 15.51)
        return t.countdown(14.01, 1.5);
    if (s >= 18.41 && s < 19.91)
        return t.countdown(18.41, 1.5);
    return 0;
}

} // namespace

FilmFrame follow(const FilmTime& t) {
    // Darkness rises from 0.8 to 1.8 and drops to 0 at once at 9.8, after the third Escape press
    // at 9.6.
    const double B = t.ramp(0.8, 1) * t.before(9.8);
    FilmFrame frame;
    frame.scene.bg = B;
    addRightHandWindows(frame, B);
    // The product in dark lights the window from 3, when the pointer arrives, and darkens it again
    // from 6.9, the moment the countdown begun at 5.1 runs out (5.1 + 1.8).
    frame.scene.windows.push_back({.app = FilmApp::chatgpt,
                                   .f = {0.04, 0.1, 0.36, 0.42},
                                   .dark = B * (1 - t.ramp(3, 0.25) * (1 - t.ramp(6.9, 0.35))),
                                   .halo = true,
                                   .grace = t.countdown(5.1, 1.8)});
    // Same pattern, later: lit from 5.4, countdown from 7.3, dark again from 9.1. Until the first
    // window fades at 6.9, both are lit.
    frame.scene.windows.push_back({.app = FilmApp::ag,
                                   .f = {0.06, 0.5, 0.4, 0.4},
                                   .dark = B * (1 - t.ramp(5.4, 0.25) * (1 - t.ramp(9.1, 0.35))),
                                   .halo = true,
                                   .grace = t.countdown(7.3, 1.8)});
    frame.scene.cursor = t.track({{0, 0.66, 0.24}, {0.8, 0.88, 0.2}, {2.4, 0.88, 0.2}, {3.0, 0.2, 0.3},
                                  {4.8, 0.2, 0.3}, {5.4, 0.24, 0.72}, {7.0, 0.24, 0.72}, {7.6, 0.88, 0.2}});
    frame.scene.keys = escapeCaps(t, 9.1, 0.25, 8.8, 9.9);
    return frame;
}

FilmFrame followClick(const FilmTime& t) {
    const double B = t.ramp(0.8, 1) * t.before(12.8);
    FilmFrame frame;
    frame.scene.bg = B;
    addRightHandWindows(frame, B);
    frame.scene.windows.push_back({.app = FilmApp::chatgpt,
                                   .f = {0.04, 0.1, 0.36, 0.42},
                                   .dark = B * (1 - followClickChatLight(t)),
                                   .halo = true,
                                   .grace = followClickChatGrace(t)});
    frame.scene.windows.push_back({.app = FilmApp::ag,
                                   .f = {0.06, 0.5, 0.4, 0.4},
                                   .dark = B * (1 - t.ramp(9.5, 0.25) * (1 - t.ramp(12.1, 0.35))),
                                   .halo = true,
                                   .grace = t.countdown(10.61, 1.5)});
    // The last value is the time since the click, negative before it. Points and times must match
    // where the cursor track rests, at 2.7 and 9.5.
    frame.scene.clicks = {{0.2, 0.3, t.t() - 2.7}, {0.24, 0.72, t.t() - 9.5}};
    // Keys 0.01 s apart carry the pointer over a window's edge at an exact moment: the chat window
    // ends at x = 0.04 + 0.36 = 0.4, and the step from 0.4 to 0.41 at 4.01 starts its countdown.
    frame.scene.cursor = t.track({{0, 0.88, 0.2},     {2.4, 0.88, 0.2},   {2.7, 0.2, 0.3},    {3.7, 0.2, 0.3},
                                  {4.0, 0.4, 0.3},    {4.01, 0.41, 0.3},  {4.2, 0.88, 0.2},   {5.4, 0.88, 0.2},
                                  {5.64, 0.41, 0.3},  {5.65, 0.39, 0.3},  {5.8, 0.2, 0.3},    {6.3, 0.2, 0.3},
                                  {6.6, 0.4, 0.3},    {6.61, 0.41, 0.3},  {6.8, 0.88, 0.2},   {8.3, 0.88, 0.2},
                                  {8.6, 0.24, 0.72},  {9.5, 0.24, 0.72},  {10.3, 0.24, 0.72}, {10.6, 0.46, 0.72},
                                  {10.61, 0.47, 0.72}, {10.8, 0.88, 0.2}});
    frame.scene.keys = escapeCaps(t, 12.1, 0.25, 11.8, 12.9);
    return frame;
}

FilmFrame custom(const FilmTime& t, bool onClick) {
    const double s = t.t();
    const double A = t.before(20.8);
    // On hover the reveal starts as the pointer crosses the window's edge at 8.8 and 16.8; on
    // click it waits for the clicks at 9.4 and 17.4. At 9.2 the window is therefore fully shown in
    // one film and still dark in the other.
    const double r1 = onClick ? 9.4 : 8.8;
    const double r2 = onClick ? 17.4 : 16.8;
    const double d = customShown(t, r1, r2);
    // K and S switch on without a ramp, and A ends every darkening at 20.8, after the third Escape
    // press at 20.6.
    const double K = A * t.from(4.0);
    const double S = A * t.from(6.2);
    FilmFrame frame;
    frame.scene.bg = S;
    frame.scene.windows = {
        {.app = FilmApp::chrome, .f = {0.47, 0.07, 0.3, 0.3}, .dark = 0, .halo = true, .sel = K},
        {.app = FilmApp::yt, .f = {0.47, 0.4, 0.49, 0.48}, .dark = S, .videoLit = true},
        {.app = FilmApp::claude,
         .f = {0.04, 0.12, 0.4, 0.62},
         .dark = (1 - d) * t.from(2) * A,
         .halo = true,
         .grace = customGrace(t)},
    };
    frame.scene.clicks = {{0.2, 0.4, s - 2}, {0.62, 0.2, s - 4}};
    if (onClick) {
        frame.scene.clicks.push_back({0.2, 0.4, s - 9.4});
        frame.scene.clicks.push_back({0.2, 0.4, s - 17.4});
    }
    frame.scene.cursor = t.track({{0, 0.88, 0.2},     {1.8, 0.2, 0.4},    {2.2, 0.2, 0.4},    {3.8, 0.62, 0.2},
                                  {4.2, 0.62, 0.2},   {6.0, 0.85, 0.92},  {8.4, 0.85, 0.92},  {8.79, 0.45, 0.4},
                                  {8.8, 0.43, 0.4},   {9.1, 0.2, 0.4},    {10.7, 0.2, 0.4},   {11.0, 0.44, 0.4},
                                  {11.01, 0.45, 0.4}, {11.3, 0.88, 0.2},  {12.4, 0.88, 0.2},  {12.69, 0.45, 0.4},
                                  {12.7, 0.43, 0.4},  {12.9, 0.2, 0.4},   {13.7, 0.2, 0.4},   {14.0, 0.44, 0.4},
                                  {14.01, 0.45, 0.4}, {14.3, 0.88, 0.2},  {16.4, 0.88, 0.2},  {16.79, 0.45, 0.4},
                                  {16.8, 0.43, 0.4},  {17.0, 0.2, 0.4},   {18.1, 0.2, 0.4},   {18.4, 0.44, 0.4},
                                  {18.41, 0.45, 0.4}, {18.7, 0.88, 0.2}});
    frame.scene.keys = escapeCaps(t, 20.1, 0.25, 19.7, 21);
    // Each tag appears with its click and goes when the pointer sets off at 8.4. Its 0.24 is the
    // middle of the window's width, 0.04 + 0.4 / 2.
    if (s >= 2 && s < 8.4)
        frame.tags.push_back({"Vanish", false, 0.24, 0.2});
    if (s >= 4 && s < 8.4)
        frame.tags.push_back({"Keep", true, 0.62, 0.14});
    return frame;
}

} // namespace nokto::filmscripts
