#include "status/RestedTime.h"

#include "common/Localization.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace nokto {

namespace {

// The running rest's seconds since `since`, never negative.
double runningSince(WallTime since, WallTime now) { return std::max(0.0, now - since); }

// A "yyyy-MM-dd" key as the date it names; none for anything else (a day that does not exist included).
std::optional<std::tm> parseDayKey(const std::string& key) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (key.size() != 10 || key[4] != '-' || key[7] != '-')
        return std::nullopt;
    if (std::sscanf(key.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = 12; // midday exists on every day, whatever the time zone's changes
    parts.tm_isdst = -1;
    std::tm normalized = parts;
    if (std::mktime(&normalized) == -1 || normalized.tm_year != parts.tm_year || normalized.tm_mon != parts.tm_mon ||
        normalized.tm_mday != parts.tm_mday)
        return std::nullopt;
    return normalized;
}

std::string mediumDate(const std::tm& day, std::string_view language) {
    static constexpr std::array<const char*, 12> english = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr std::array<const char*, 12> spanish = {"ene", "feb", "mar", "abr", "may", "jun",
                                                            "jul", "ago", "sept", "oct", "nov", "dic"};
    const int year = day.tm_year + 1900;
    if (isSpanish(language))
        return std::to_string(day.tm_mday) + " " + spanish[std::size_t(day.tm_mon)] + " " + std::to_string(year);
    return std::string(english[std::size_t(day.tm_mon)]) + " " + std::to_string(day.tm_mday) + ", " +
           std::to_string(year);
}

} // namespace

// The local midnight that begins the day of `moment`, with the next one; mktime looks at the time zone's file
// on each call, so the day found last is kept and asked again only when a moment falls outside it or the
// process's time zone is set anew.
WallTime startOfDay(WallTime moment) {
    struct Day {
        WallTime start = 0;
        WallTime next = 0;
        std::string zone;
    };
    thread_local Day known;
    const char* zone = std::getenv("TZ");
    const std::string_view zoneNow = zone ? zone : "";
    if (moment >= known.start && moment < known.next && zoneNow == known.zone)
        return known.start;
    known.zone = std::string(zoneNow);
    const auto seconds = static_cast<std::time_t>(std::floor(moment));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    std::tm following = parts;
    following.tm_mday += 1; // normalised by mktime across month and year ends
    known.start = static_cast<WallTime>(std::mktime(&parts));
    known.next = static_cast<WallTime>(std::mktime(&following));
    return known.start;
}

double restedSecondsTodayNow(const Defaults& defaults, WallTime now, std::optional<WallTime> restedFrom) {
    double seconds = restedSecondsToday(defaults, now);
    if (restedFrom)
        seconds += runningSince(std::max(*restedFrom, startOfDay(now)), now);
    return seconds;
}

double restedSecondsTotalNow(const Defaults& defaults, WallTime now, std::optional<WallTime> restedFrom) {
    double total = restedTotalSeconds(defaults);
    if (restedFrom)
        total += runningSince(*restedFrom, now);
    return std::max(total, restedSecondsTodayNow(defaults, now, restedFrom));
}

std::optional<std::string> restedSinceText(const Defaults& defaults, std::string_view language) {
    std::optional<std::string> key = settings::restedSince.stored(defaults);
    if (!key && settings::restedSeconds.read(defaults) > 0)
        key = settings::restedDay.stored(defaults);
    if (!key)
        return std::nullopt;
    const std::optional<std::tm> day = parseDayKey(*key);
    if (!day)
        return std::nullopt;
    return mediumDate(*day, language);
}

void recordRest(Defaults& defaults, WallTime from, WallTime now) {
    const double span = now - from;
    if (!(span > 0))
        return;
    if (!settings::restedSince.stored(defaults)) {
        const std::optional<std::string> oldDay = settings::restedDay.stored(defaults);
        const bool countedBefore = oldDay && !oldDay->empty() && settings::restedSeconds.read(defaults) > 0;
        settings::restedSince.write(defaults, countedBefore ? *oldDay : restedDayKey(now));
    }
    settings::restedTotalSeconds.write(defaults, restedTotalSeconds(defaults) + span);
    const double todayPart = now - std::max(from, startOfDay(now));
    if (todayPart <= 0)
        return;
    const double today = restedSecondsToday(defaults, now);
    settings::restedDay.write(defaults, restedDayKey(now));
    settings::restedSeconds.write(defaults, today + todayPart);
}

} // namespace nokto
