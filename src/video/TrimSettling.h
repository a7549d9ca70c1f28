#pragma once

#include "video/BarInsets.h"

#include <optional>

namespace nokto {

// What a window's trim held before a scan, when that scan compares with it (same sizes).
struct TrimState {
    BarInsets insets;
    std::optional<BarInsets> pending;
};

// A scan's outcome once settled: the bars in force, a detection left to confirm, and whether it locked.
struct TrimSettlement {
    BarInsets insets;
    std::optional<BarInsets> pending;
    bool locked = false;
};

// Settles a new detection against the former state so that bars change only when two scans in a row agree
// within 4 pt. `attempts` counts this scan among the unsettled ones; after the fourth the trim locks with
// what is in force.
TrimSettlement settleTrim(const std::optional<TrimState>& former, const BarInsets& detected, int attempts);

} // namespace nokto
