/*
 * Turns one snapshot of figures into the values the statistics views show. refreshStats holds a
 * batch on the model while it sets rested times, status text, ring progress and countdown, and the
 * text and countdown share one rounded number of seconds so they agree.
 */
#include "settings/StatsModel.h"

#include "common/SettingsReaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nokto {

namespace {

int wholeSeconds(double seconds) {
    // Figures the readers give are finite and bounded; a stray value must not overflow the int.
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<int>(std::clamp(std::round(seconds), 0.0, 2e9));
}

// Minutes are not split into hours: 125 gives "2:05" and 3600 gives "60:00".
std::string countdownText(int secs) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", secs / 60, secs % 60);
    return buffer;
}

std::string statusLine(const StatsFigures& f, int secondsLeft) {
    std::string text = f.restedToday >= 1 ? "Screens rested today: " + shortDurationText(f.restedToday)
                                          : "No rest for your screens yet today";
    if (f.hero == HeroState::ready)
        text += (f.delay.emergencyHold ? " · auto black-out held; black in " : " · black in ") +
                countdownText(secondsLeft);
    return text;
}

double ringProgress(const StatsFigures& f) {
    switch (f.hero) {
    case HeroState::black: return 1;
    case HeroState::ready:
        // With 75 of 300 seconds left the ring stands at 0.75. The floor of 1 prevents a division
        // by zero.
        return std::clamp(1 - f.delay.remaining / std::max<double>(f.delay.idleSeconds, 1), 0.0, 1.0);
    case HeroState::paused:
    case HeroState::permission: return 0;
    }
    return 0;
}

} // namespace

void refreshStats(StatsModel& stats, const StatsFigures& f) {
    const StatsModel::Batch batch(stats);
    const int today = wholeSeconds(f.restedToday);
    stats.setRestedSeconds(today);
    // The total is raised to today's figure if it lags behind.
    stats.setTotalRestedSeconds(std::max(wholeSeconds(f.restedTotal), today));
    stats.setRestedSince(f.restedSince);
    // Rounded up, so 59.2 shows as "1:00" and zero appears once the time is up.
    const int secondsLeft = std::isfinite(f.delay.remaining)
                                ? static_cast<int>(std::clamp(std::ceil(f.delay.remaining), 0.0, 2e9))
                                : 0;
    stats.setText(statusLine(f, secondsLeft));
    const double progress = ringProgress(f);
    if (std::abs(progress - stats.progress()) > 0.001)
        stats.setProgress(progress);
    stats.setLeft(secondsLeft);
}

} // namespace nokto
