#pragma once

#include "films/ModeFilmKind.h"
#include "platform/Defaults.h"

#include <string>

namespace nokto {

// The mode the home page shows as in force: Work Focus while it runs, else Follow the mouse, Custom or Away
// by the stored choice.
enum class ShownMode { away, custom, work, follow };

struct ModeFacts {
    bool workFocusOn = false;
    bool spotlight = false;        // Follow the mouse chosen
    bool focusMode = false;        // Custom chosen
    bool followOnHover = false;    // "followTrigger" is "hover"
    bool customOnClick = false;    // "customTrigger" is "click"
    static ModeFacts read(const Defaults& defaults, bool workFocusOn);
};

ShownMode shownMode(const ModeFacts& facts);
ModeFilmKind shownModeFilm(const ModeFacts& facts);
// The films of the four cards.
ModeFilmKind followFilm(const ModeFacts& facts);
ModeFilmKind customFilm(const ModeFacts& facts);

// The sentence under the mode cards about the shown mode (English; shown through the text table).
std::string modeExplanation(const ModeFacts& facts);

// How the explainer sets the cards and the film: beside each other with a film of `filmWidth` points, or the
// film under the cards.
struct ExplainerLayout {
    bool wide = false;
    double filmWidth = 0;
};
// `contentWidth` is the width the window gives its content; the sidebar's width counts off it in the
// Advanced view from 680 points on.
ExplainerLayout explainerLayout(double contentWidth, bool films, bool advanced, bool compactSidebar);

} // namespace nokto
