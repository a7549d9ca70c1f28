#include "status/PauseSchedule.h"

#include <cmath>
#include <ctime>

namespace nokto {

WallTime tomorrowResumeDate(WallTime now) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(now));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return now + 86400;
    std::tm morning{};
    morning.tm_year = local.tm_year;
    morning.tm_mon = local.tm_mon;
    morning.tm_mday = local.tm_mday + 1; // normalised by mktime across month and year ends
    morning.tm_hour = 6;
    morning.tm_isdst = -1;
    const std::time_t at = std::mktime(&morning);
    if (at == static_cast<std::time_t>(-1))
        return now + 86400;
    // A 06:00 that a clock change skips is moved forward by mktime, which is the next valid time; when it
    // occurs twice, mktime with an unknown offset picks one of them, so step back to the earlier when it exists.
    std::tm check{};
    const std::time_t earlier = at - 3600;
    if (localtime_r(&earlier, &check) && check.tm_hour == 6 && check.tm_min == 0 && check.tm_mday == morning.tm_mday)
        return static_cast<WallTime>(earlier);
    return static_cast<WallTime>(at);
}

} // namespace nokto
