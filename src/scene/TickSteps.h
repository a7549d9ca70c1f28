#pragma once

// The main tick's steps: fast (20 a second) while the black is shown and settled, slow (4 a second) otherwise.
// A slow step counts as five fast ones, so every cadence counted in steps keeps its length at either pace.
#include "platform/Clock.h"

namespace nokto {

constexpr Seconds fastStepSeconds = 0.05;
constexpr Seconds slowStepSeconds = 0.25;
constexpr long slowStepCount = 5;

constexpr bool onStepMultiple(long tick, long steps) { return tick % steps == 0; }

} // namespace nokto
