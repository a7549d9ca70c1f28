#pragma once

#include "common/WindowInfo.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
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
        else
            applyMinutes(minutes);
    }

    // Turns Work Focus off entirely.
    void clearAway() {
        on = false;
        away = false;
        endsAt.reset();
        startedAt.reset();
    }

    // Recomputes the end from the start; only while on and started.
    void applyMinutes(int minutes) {
        if (!on || !startedAt)
            return;
        if (minutes >= 1)
            endsAt = *startedAt + minutes * 60.0;
        else
            endsAt.reset();
    }

    // Moves the window to the front of the history, which keeps at most 12 windows.
    void remember(std::uint32_t window) {
        if (!history.empty() && history.front() == window)
            return;
        history.erase(std::remove(history.begin(), history.end(), window), history.end());
        history.insert(history.begin(), window);
        if (history.size() > maxHistory)
            history.resize(maxHistory);
    }

    // The one or two most recent history windows that are listed and on a covered screen, without `excluded`.
    std::vector<WindowInfo> recentWindows(bool keepTwo, const std::vector<WindowInfo>& windows,
                                          const std::function<bool(const WindowInfo&)>& onCoveredScreen,
                                          std::optional<std::uint32_t> excluded) const {
        std::vector<WindowInfo> out;
        const std::size_t wanted = keepTwo ? 2 : 1;
        for (std::uint32_t id : history) {
            if (excluded && *excluded == id)
                continue;
            const auto w = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& x) { return x.id == id; });
            if (w == windows.end() || !onCoveredScreen(*w))
                continue;
            out.push_back(*w);
            if (out.size() == wanted)
                break;
        }
        return out;
    }

    static constexpr std::size_t maxHistory = 12;
};

} // namespace nokto
