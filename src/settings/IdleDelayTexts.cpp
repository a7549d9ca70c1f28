/*
 * Supplies the ruler's stops and words a delay in two ways, short for the ruler and long for
 * sentences. All of it is computed from the seconds given.
 */
#include "settings/IdleDelayTexts.h"

#include <algorithm>
#include <cmath>

namespace nokto {

std::vector<IdleDelayStop> idleDelayStops(long long currentSeconds) {
    std::vector<IdleDelayStop> stops = {{120, "2 min"}, {300, "5 min"}, {600, "10 min"}, {900, "15 min"}};
    if (currentSeconds <= 0)
        return stops;
    const double current = double(currentSeconds);
    // The stops hold doubles, hence the tolerance instead of equality. A delay of 420 matches
    // none, so it is added as "7 min" and sorted between 300 and 600.
    const bool known = std::any_of(stops.begin(), stops.end(),
                                   [current](const IdleDelayStop& stop) { return std::abs(stop.seconds - current) < 0.001; });
    if (known)
        return stops;
    stops.push_back({current, idleDelayText(currentSeconds)});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const IdleDelayStop& a, const IdleDelayStop& b) { return a.seconds < b.seconds; });
    return stops;
}

// Values up to 59 go first, or 0 would pass the hour test and read "0 h". 5400 is no whole hour
// and reads "90 min".
std::string idleDelayText(long long seconds) {
    if (seconds <= 59)
        return std::to_string(seconds) + " s";
    if (seconds % 3600 == 0)
        return std::to_string(seconds / 3600) + " h";
    if (seconds % 60 != 0)
        return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    return std::to_string(seconds / 60) + " min";
}

std::string durationText(long long seconds) {
    if (seconds % 3600 == 0)
        return std::to_string(seconds / 3600) + " hour" + (seconds == 3600 ? "" : "s");
    if (seconds % 60 == 0)
        return std::to_string(seconds / 60) + " minute" + (seconds == 60 ? "" : "s");
    return std::to_string(seconds) + " seconds";
}

} // namespace nokto
