#pragma once

#include "films/ModeFilmKind.h"
#include "platform/Clock.h"

#include <optional>

namespace nokto {

// The frame rate a moving film is drawn at: the window's motion rate, never below 24 a second.
int filmFrameRate(int motionFPS);

// Where a film's loop is counted from: with full motion its own epoch (it loops on whatever was recorded),
// otherwise the start of its recorded play when there is one.
Seconds filmOrigin(bool motionFull, Seconds epoch, std::optional<Seconds> playStart);

// The film time shown at `now`: the time since `origin` (never negative) within the film's loop, stepped
// down to a whole frame of `rate` frames a second.
double filmTimeAt(ModeFilmKind kind, Seconds now, Seconds origin, int rate);

// The caption shown with a frame at film time t; the very end of a loop still shows the last caption.
std::string filmCaptionForFrame(ModeFilmKind kind, double t);

} // namespace nokto
