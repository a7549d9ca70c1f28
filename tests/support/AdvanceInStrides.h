#pragma once

#include "backends/sim/SimRunLoop.h"

#include <algorithm>

namespace nokto::test {

// Moves virtual time by `delay` in strides of `stride`, as a run loop held up for each stride would: what fell
// due within a stride runs once at its end, so the program's short repeating timers (the 50 ms tick) fire once
// per stride instead of thousands of times, and a one-shot timer runs late by less than a stride. For long
// waits whose checks need no finer cadence than `stride`; the clock ends at now + `delay`.
inline void advanceInStrides(SimRunLoop& loop, Seconds delay, Seconds stride) {
    const Seconds target = loop.uptime() + std::max(delay, 0.0);
    const Seconds step = std::max(stride, 0.001);
    while (loop.uptime() < target) {
        loop.block(std::min(step, target - loop.uptime()));
        loop.runUntilIdle();
    }
}

} // namespace nokto::test
