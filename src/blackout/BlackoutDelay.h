#pragma once

#include <cstdint>

namespace nokto {

// The wait before an automatic black-out may start.
struct BlackoutDelay {
    double remaining = 0; // seconds
    std::int64_t idleSeconds = 0; // the idle delay setting
    bool emergencyHold = false;
};

} // namespace nokto
