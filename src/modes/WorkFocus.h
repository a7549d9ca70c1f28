#pragma once

#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace nokto {

// Work Focus: the working windows stay lit while the rest is black, optionally until a timer ends.
struct WorkFocus {
    bool on = false;
    std::optional<WallTime> endsAt;
    std::optional<WallTime> startedAt;
    bool away = false;                  // stepped away: the usual black-out for now
    std::vector<std::uint32_t> history; // window numbers, most recent first

    // Turns Work Focus on; the end is `end` when given, else `minutes` after the start when there is a timer.
    void begin(int minutes, WallTime start, std::optional<WallTime> end) {
        on = true;
        away = false;
        startedAt = start;
        if (end)
            endsAt = end;
        else if (minutes >= 1)
            endsAt = start + minutes * 60.0;
        else
            endsAt.reset();
    }

    // Turns Work Focus off entirely.
    void clearAway() {
        on = false;
        away = false;
        endsAt.reset();
        startedAt.reset();
    }

    void remember(std::uint32_t window) {
        history.erase(std::remove(history.begin(), history.end(), window), history.end());
        history.insert(history.begin(), window);
    }
};

} // namespace nokto
