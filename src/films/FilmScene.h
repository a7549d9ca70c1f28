#pragma once

#include "films/FilmTiming.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The app looks a film window is painted with: two browsers, a video site, two AI chat apps, an agent's
// workspace and a messenger.
enum class FilmApp { chrome, safari, yt, chatgpt, claude, ag, chat };

// App-specific state of a film window.
struct FilmOpts {
    bool working = false; // the app is busy
    double reveal = 1;    // how much of the app's answer has appeared
    double newMsg = 0;    // progress of a new message arriving
};

// A window as fractions of the picture.
struct FilmRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    friend bool operator==(const FilmRect&, const FilmRect&) = default;
};

// One window of a film frame.
struct FilmWin {
    FilmApp app = FilmApp::chrome;
    FilmRect f;
    double dark = 0;       // darkness over the window
    bool videoLit = false; // its video picture stays lit while it is dark
    bool halo = false;     // the accent halo of a lit window on a dark screen
    double sel = 0;        // selection ring and check badge
    FilmOpts o;
    double grace = 0;      // remaining share of the grace time before it goes dark
};

// A click ring: where, and how many seconds ago.
struct FilmClick {
    double x = 0;
    double y = 0;
    double age = 0;
};

// The key-cap row: how many caps show pressed, and its opacity.
struct FilmKeyCaps {
    int pressed = 0;
    double opacity = 0;
};

// Everything one film frame shows, built by a script from the film time alone.
struct FilmScene {
    double bg = 0;                       // darkness of the whole screen
    std::vector<FilmWin> windows;        // back to front
    std::optional<FilmPoint> cursor;     // none: no pointer
    double menuLit = 0;                  // how far the menu bar strip shows through the black
    std::vector<FilmClick> clicks;
    std::optional<FilmKeyCaps> keys;     // none: no key caps
    std::vector<std::string> keyLabels;  // empty: three caps "esc"
    bool eclipseCut = true;              // darkening drawn with the eclipse look, else flat black
};

} // namespace nokto
