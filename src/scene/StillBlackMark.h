#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <limits>

namespace nokto {

// What the last full step over the settled black saw, so that a step where nothing can have changed since
// returns at once: the same black, the window list unchanged, no input since, and none of the times the step
// waits on come. The steps on the multiples of a quarter second always run in full.
struct StillBlackMark {
    bool valid = false;
    int session = 0;
    std::uint64_t windowChanges = 0;
    // Over a black where no window moving under it can light anything: the changes other than such moves,
    // which alone end the stillness.
    bool movesIgnored = false;
    std::uint64_t stackingChanges = 0;
    WallTime lastInputAt = 0;
    WallTime wallDeadline = -std::numeric_limits<double>::infinity();
};

// The main tick asleep over a still black: the step it last ran (its count and uptime), and the step after
// it, counted from there, its timer is set for.
struct TickSleep {
    bool asleep = false;
    long fromTick = 0;
    Seconds fromUptime = 0;
    int wakeStep = 0;
};

} // namespace nokto
