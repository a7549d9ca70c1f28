#pragma once

#include "films/FilmScene.h"

namespace nokto {

// How many answer lines an app look shows at a reveal progress: five lines appearing at 0, 0.2, 0.4, 0.6
// and 0.8 for the two chat-with-a-sidebar looks, seven at sevenths for the working AI app; 0 for the looks
// without an answer.
int filmAnswerLinesShown(FilmApp app, double reveal);

// The line the working AI app's activity dot sits on: just after the last revealed line.
double filmActivityDotLine(double reveal);

} // namespace nokto
