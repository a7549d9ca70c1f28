#pragma once

#include <string>
#include <vector>

namespace nokto {

// One stop of the "Black out after" ruler.
struct IdleDelayStop {
    double seconds = 0;
    std::string label;
    friend bool operator==(const IdleDelayStop&, const IdleDelayStop&) = default;
};

// The ruler's stops: 2, 5, 10 and 15 minutes, and the current delay in its place among them when it is
// positive and none of them.
std::vector<IdleDelayStop> idleDelayStops(long long currentSeconds);

// The ruler's label of a delay: "45 s", "2 h", "7 min 30 s", "20 min".
std::string idleDelayText(long long seconds);

// The delay inside a sentence: "1 hour", "2 hours", "1 minute", "5 minutes", "90 seconds".
std::string durationText(long long seconds);

} // namespace nokto
