/*
 * Picks a film's origin and rate and turns the current time into a frame time and caption.
 */
#include "films/FilmClock.h"

#include <algorithm>
#include <cmath>

namespace nokto {

int filmFrameRate(int motionFPS) { return std::max(motionFPS, 24); }

Seconds filmOrigin(bool motionFull, Seconds epoch, std::optional<Seconds> playStart) {
    if (motionFull)
        return epoch;
    return playStart.value_or(epoch);
}

double filmTimeAt(ModeFilmKind kind, Seconds now, Seconds origin, int rate) {
    const double elapsed = std::max(now - origin, 0.0);
    // Wrapping comes before the frame step, so frames count from each loop's start; 1.03 s at 24
    // fps becomes 1.0.
    const double g = std::fmod(elapsed, filmLength(kind));
    return std::floor(g * rate) / rate;
}

std::string filmCaptionForFrame(ModeFilmKind kind, double t) {
    return filmCaptionAt(kind, std::min(t, filmLength(kind) - 0.01));
}

} // namespace nokto
