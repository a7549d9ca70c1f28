/*
 * Turns a reveal progress into the number of answer lines shown and the position of the activity
 * dot.
 */
#include "films/FilmAppReveal.h"

#include <cmath>

namespace nokto {

namespace {

int countBelow(double reveal, int lines) {
    int shown = 0;
    // The comparison is strict, so a reveal of 0 shows no line. At 0.5, four of seven lines show,
    // matching the dot's ceil(3.5) = 4.
    for (int k = 0; k < lines; ++k)
        if (reveal > double(k) / lines)
            ++shown;
    return shown;
}

} // namespace

int filmAnswerLinesShown(FilmApp app, double reveal) {
    switch (app) {
    case FilmApp::chatgpt:
    case FilmApp::ag: return countBelow(reveal, 5);
    case FilmApp::claude: return countBelow(reveal, 7);
    default: return 0;
    }
}

double filmActivityDotLine(double reveal) { return std::ceil(7 * reveal); }

} // namespace nokto
