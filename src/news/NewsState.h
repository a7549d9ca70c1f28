#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace nokto {

// A window lit for news and not yet attended: its app key, its process, the news and when it was lit.
struct PeekState {
    std::string appID;
    std::int32_t pid = 0;
    std::string why;
    Seconds startedAt = 0;
};

// The peek records of the windows lit for news, by window number.
struct NewsPulseTracker {
    std::map<std::uint32_t, PeekState> states;
};

// The news side's state of the black (the windows lit for news themselves, `newsLit`, `newsLitScreens` and
// the closing ones, live with the lighting state). Main thread only. Its times are uptime: they measure waits
// and cool-downs, which a clock set back or ahead must not stretch or cut short.
struct NewsState {
    std::set<std::uint32_t> newsSticky;
    std::map<std::uint32_t, Seconds> newsAt;
    std::set<std::uint32_t> newsVisited;
    NewsPulseTracker newsPulses;
    std::map<std::string, Seconds> newsAlertCooldownUntil;
    int newsAlertCooldownSession = -1;
    Seconds lastNews = distantPast;
    // A desktop agent chat that waits for the user, and its app.
    std::optional<Seconds> claudeWaitingSince;
    std::optional<std::string> claudeWaitingAppID;
};

} // namespace nokto
