/*
 * Turns a film kind and a time into the picture to draw. filmLoopTime folds a running time into
 * the film's loop, and filmFrame wraps the result in a FilmTime and hands it to the script of that
 * kind. Nothing is kept between calls, so the same kind and time give the same frame.
 */
#include "films/FilmScripts.h"

#include "films/FilmScriptParts.h"

#include <cmath>

namespace nokto {

double filmLoopTime(ModeFilmKind kind, double time) {
    // Infinity is caught here too, since its remainder would be no number.
    if (!std::isfinite(time))
        return 0;
    // At 20 s the 8.6 s core film is in its third round, at 2.8 s.
    return std::fmod(time, filmLength(kind));
}

FilmFrame filmFrame(ModeFilmKind kind, double t) {
    const FilmTime time(t);
    switch (kind) {
    case ModeFilmKind::core: return filmscripts::core(time);
    case ModeFilmKind::follow: return filmscripts::follow(time);
    case ModeFilmKind::followClick: return filmscripts::followClick(time);
    case ModeFilmKind::custom: return filmscripts::custom(time, false);
    case ModeFilmKind::customClick: return filmscripts::custom(time, true);
    case ModeFilmKind::news: return filmscripts::news(time);
    case ModeFilmKind::center: return filmscripts::center(time);
    case ModeFilmKind::screens: return filmscripts::screens(time);
    case ModeFilmKind::work: return filmscripts::work(time);
    case ModeFilmKind::videoOnly: return filmscripts::videoOnly(time);
    case ModeFilmKind::dictation: return filmscripts::dictation(time);
    case ModeFilmKind::busy: return filmscripts::busy(time);
    case ModeFilmKind::pinned: return filmscripts::pinned(time);
    case ModeFilmKind::dim: return filmscripts::dim(time);
    case ModeFilmKind::windows: return filmscripts::windows(time);
    }
    // Reached only by a value outside the enumeration; gives a default frame.
    return {};
}

FilmScreenRect screensMonitorRect(int index, double W, double H) {
    // Side monitors 0.25 W wide, the main one 0.4 W, all with aspect 0.62; the side ones sit lower by 0.55
    // of the height difference, and the row is centred with gaps of 0.025 W.
    const double sideTop = 0.2 * H + 0.05115 * W;
    // The 0.05115 in sideTop is 0.55 × (0.248 − 0.155). Any index but 0 and 1 gives the right-hand
    // monitor.
    switch (index) {
    case 0: return {0.025 * W, sideTop, 0.25 * W, 0.155 * W};
    case 1: return {0.3 * W, 0.2 * H, 0.4 * W, 0.248 * W};
    default: return {0.725 * W, sideTop, 0.25 * W, 0.155 * W};
    }
}

namespace filmscripts {

FilmKeyCaps escapeCaps(const FilmTime& t, double first, double step, double fadeIn, double fadeOut) {
    // Each from() is 0 or 1, so the sum counts the presses so far: with first 9.1 and step 0.25, t
    // = 9.4 gives 2.
    const int pressed = static_cast<int>(t.from(first) + t.from(first + step) + t.from(first + 2 * step));
    return {pressed, t.ramp(fadeIn, 0.2) * (1 - t.ramp(fadeOut, 0.3))};
}

} // namespace filmscripts

} // namespace nokto
