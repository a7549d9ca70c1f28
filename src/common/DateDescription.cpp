/*
 * Turns a wall-clock time into UTC text, dropping the fraction of a second.
 */
#include "common/DateDescription.h"

#include <cmath>
#include <ctime>

namespace nokto {

std::string dateDescription(WallTime time) {
    // Floor keeps moments before 1970 right: -0.5 becomes -1, where a plain cast would give 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(time));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

} // namespace nokto
