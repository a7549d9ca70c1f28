// Timestamps of the log and the diagnostic files, both in UTC.
#include "common/Timestamps.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace nokto {

namespace {

// Splits a wall time into broken-down UTC and the milliseconds cut off below it; times outside what
// the calendar functions take come out as the epoch, as a timestamp must never end the process.
std::tm utcParts(WallTime time, int& millis) {
    millis = 0;
    std::tm parts{};
    if (!std::isfinite(time) || std::fabs(time) > 1e12) {
        const std::time_t zero = 0;
        gmtime_r(&zero, &parts);
        return parts;
    }
    // Whole microseconds first, so that a time such as .123 stored as .12299999 still reads .123.
    const long long micros = std::llround(time * 1e6);
    long long seconds = micros / 1'000'000;
    long long rest = micros % 1'000'000;
    if (rest < 0) {
        rest += 1'000'000;
        --seconds;
    }
    millis = static_cast<int>(rest / 1000);
    const std::time_t whole = static_cast<std::time_t>(seconds);
    gmtime_r(&whole, &parts);
    return parts;
}

} // namespace

std::string logTimestamp(WallTime time) {
    int millis = 0;
    const std::tm t = utcParts(time, millis);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string isoTimestamp(WallTime time) {
    int millis = 0;
    const std::tm t = utcParts(time, millis);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, millis);
    return text;
}

std::string dateDescription(WallTime time) {
    int millis = 0;
    const std::tm t = utcParts(std::floor(time), millis);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &t);
    return text;
}

WallTime systemWallTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace nokto
