#pragma once

#include "films/FilmFrame.h"
#include "films/FilmTiming.h"
#include "films/ModeFilmKind.h"

namespace nokto::filmscripts {

// The scripts of the fifteen films, by family; each builds the frame at one film time.
FilmFrame core(const FilmTime& t);
FilmFrame center(const FilmTime& t);
FilmFrame videoOnly(const FilmTime& t);
FilmFrame follow(const FilmTime& t);
FilmFrame followClick(const FilmTime& t);
FilmFrame custom(const FilmTime& t, bool onClick);
FilmFrame news(const FilmTime& t);
FilmFrame dictation(const FilmTime& t);
FilmFrame busy(const FilmTime& t);
FilmFrame screens(const FilmTime& t);
FilmFrame work(const FilmTime& t);
FilmFrame pinned(const FilmTime& t);
FilmFrame dim(const FilmTime& t);
FilmFrame windows(const FilmTime& t);

// The key caps shown while three presses of Escape end a film: pressed one by one from `first`, `step`
// seconds apart, the row fading in over 0.2 s from `fadeIn` and out over 0.3 s from `fadeOut`.
FilmKeyCaps escapeCaps(const FilmTime& t, double first, double step, double fadeIn, double fadeOut);

} // namespace nokto::filmscripts
