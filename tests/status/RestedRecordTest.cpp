/*
 * Checks the stored record of rested time: the figure for the day, the running total and the day
 * the count began. recordRest writes a finished rest into the settings store,
 * restedSecondsTodayNow and restedSecondsTotalNow add a rest still running, and restedSinceText
 * words the first day. Each test picks a time zone before it makes any local time, because days
 * are cut at local midnight and the zone belongs to the whole process.
 */
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "common/SettingsTable.h"
#include "status/RestedTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace nokto {
namespace {
namespace rested_record_test {

// The rested-time record in a chosen time zone: local times are written as the user's clock shows them.
class RestedRecordTest : public ::testing::Test {
protected:
    // The zone outlives the test object, so it is put back here, or unset if it was unset before.
    void TearDown() override {
        if (m_savedTZ)
            setenv("TZ", m_savedTZ->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    static WallTime local(int year, int month, int day, int hour, int minute) {
        std::tm parts{};
        // std::tm counts years from 1900 and months from zero. A tm_isdst of -1 lets mktime decide
        // whether summer time applies on that date.
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_isdst = -1;
        return static_cast<WallTime>(std::mktime(&parts));
    }
    double number(const std::string& key) const { return defaults.value(key).asDouble().value_or(-1); }
    std::string text(const std::string& key) const { return defaults.value(key).asString().value_or("<none>"); }

    SimRunLoop loop;
    // Built from the loop, so it must stay declared after it.
    SimDefaults defaults{loop};

private:
    // Runs while the fixture is constructed, before a test can call useZone, so it captures the
    // zone to restore.
    std::optional<std::string> m_savedTZ = [] {
        const char* tz = std::getenv("TZ");
        return tz ? std::optional<std::string>(tz) : std::nullopt;
    }();
};

TEST_F(RestedRecordTest, ARestAcrossMidnightCountsOnlyItsPartOfTheNewDay) {
    useZone("Europe/Madrid");
    defaults.set("restedDay", Value("2026-12-14"));
    defaults.set("restedSeconds", Value(500.0));
    defaults.set("restedTotalSeconds", Value(10000.0));
    defaults.set("restedSince", Value("2026-11-01"));
    recordRest(defaults, local(2026, 12, 14, 23, 30), local(2026, 12, 15, 0, 30));
    // The total takes the whole hour, 10000 + 3600, while the new day starts from zero and gets
    // only the 1800 s after midnight.
    EXPECT_EQ(number("restedTotalSeconds"), 13600);
    EXPECT_EQ(text("restedDay"), "2026-12-15");
    EXPECT_EQ(number("restedSeconds"), 1800); // the half hour before midnight is not added to the old day
    EXPECT_EQ(text("restedSince"), "2026-11-01");
}

TEST_F(RestedRecordTest, TheRunningRestIsCutAtMidnightForTodayAndCountsWholeInTheTotal) {
    useZone("America/New_York");
    defaults.set("restedDay", Value("2026-12-14"));
    defaults.set("restedSeconds", Value(700.0));
    defaults.set("restedTotalSeconds", Value(5000.0));
    const WallTime from = local(2026, 12, 14, 23, 50);
    const WallTime now = local(2026, 12, 15, 0, 10);
    // Of the twenty minutes only the ten after midnight count for today, and the 700 s belong to
    // the day before. The total takes all of them: 5000 + 1200 = 6200.
    EXPECT_EQ(restedSecondsTodayNow(defaults, now, from), 600);
    EXPECT_EQ(restedSecondsTotalNow(defaults, now, from), 6200);
    // Without a running rest the new day has nothing yet.
    EXPECT_EQ(restedSecondsTodayNow(defaults, now, std::nullopt), 0);
    // Today is never more than the total shown.
    defaults.set("restedTotalSeconds", Value(10.0));
    // The 700 s are from another day, so they do not raise the total. Once the stored day is
    // today, its 900 s do.
    EXPECT_EQ(restedSecondsTotalNow(defaults, now, std::nullopt), 10);
    defaults.set("restedDay", Value("2026-12-15"));
    defaults.set("restedSeconds", Value(900.0));
    EXPECT_EQ(restedSecondsTotalNow(defaults, now, std::nullopt), 900);
}

TEST_F(RestedRecordTest, AStoreOfAnOlderVersionKeepsItsDayAndStartsItsTotalThere) {
    useZone("UTC");
    defaults.set("restedDay", Value("2026-12-10"));
    defaults.set("restedSeconds", Value(1200.0));
    // With no total stored, the day's 1200 s serve as the total and that day as the start. The
    // next rest makes this permanent: 1200 + 600 = 1800.
    EXPECT_EQ(restedSecondsTotalNow(defaults, local(2026, 12, 14, 9, 0), std::nullopt), 1200);
    EXPECT_EQ(restedSinceText(defaults, "en"), "Dec 10, 2026");

    recordRest(defaults, local(2026, 12, 14, 9, 0), local(2026, 12, 14, 9, 10));
    EXPECT_EQ(text("restedSince"), "2026-12-10");
    EXPECT_EQ(number("restedTotalSeconds"), 1800);
    EXPECT_EQ(text("restedDay"), "2026-12-14");
    EXPECT_EQ(number("restedSeconds"), 600);
}

TEST_F(RestedRecordTest, TheFirstRestOfAFreshStoreStartsCountingToday) {
    useZone("UTC");
    EXPECT_EQ(restedSinceText(defaults, "en"), std::nullopt);
    recordRest(defaults, local(2026, 12, 14, 9, 0), local(2026, 12, 14, 9, 0)); // no length: nothing
    EXPECT_FALSE(defaults.value("restedSince").asString());
    recordRest(defaults, local(2026, 12, 14, 9, 0), local(2026, 12, 14, 8, 0)); // backwards: nothing
    EXPECT_FALSE(defaults.value("restedTotalSeconds").asDouble());
    recordRest(defaults, local(2026, 12, 14, 9, 0), local(2026, 12, 14, 9, 1));
    EXPECT_EQ(text("restedSince"), "2026-12-14");
    EXPECT_EQ(restedSinceText(defaults, "en"), "Dec 14, 2026");
    EXPECT_EQ(restedSinceText(defaults, "es"), "14 dic 2026");
}

TEST_F(RestedRecordTest, ASpringForwardNightCountsRealSeconds) {
    useZone("Europe/Berlin"); // 2026-03-29: 02:00 becomes 03:00
    recordRest(defaults, local(2026, 3, 28, 23, 0), local(2026, 3, 29, 4, 0));
    // From 23:00 to 04:00 the clock shows five hours, but one was skipped. Four real hours passed,
    // three of them after midnight.
    EXPECT_EQ(number("restedTotalSeconds"), 4 * 3600);
    EXPECT_EQ(text("restedDay"), "2026-03-29");
    EXPECT_EQ(number("restedSeconds"), 3 * 3600);
    // A zone whose clocks skip midnight itself still has a start of that day.
    useZone("America/Santiago"); // 2026-09-06: 00:00 becomes 01:00
    const WallTime morning = local(2026, 9, 6, 9, 0);
    // The day begins at 01:00 here, so 09:00 is eight hours into it, not nine.
    EXPECT_EQ(morning - startOfDay(morning), 8 * 3600);
}

TEST_F(RestedRecordTest, BadStoredValuesGiveNoSinceTextAndReadAsAbsent) {
    useZone("UTC");
    struct Case {
        const char* name;
        Value since;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"well formed", Value("2026-02-03"), "Feb 3, 2026"},
        {"not a date", Value("yesterday"), std::nullopt},
        {"no such day", Value("2026-02-30"), std::nullopt},
        {"trailing text", Value("2026-02-03x"), std::nullopt},
        {"slashes", Value("2026/02/03"), std::nullopt},
        {"a number", Value(20260203.0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only restedSince is stored in these rows, so a rejected value has no day figure to fall
        // back on.
        defaults.set("restedSince", c.since);
        EXPECT_EQ(restedSinceText(defaults, "en"), c.text);
    }
    defaults.set("restedSince", Value(true)); // of the wrong type: absent, so a day figure counts
    defaults.set("restedDay", Value("2026-01-05"));
    defaults.set("restedSeconds", Value("lots"));
    EXPECT_EQ(restedSinceText(defaults, "en"), std::nullopt); // no positive day figure
    // A positive figure makes the stored day usable as the start, in place of the unreadable
    // restedSince.
    defaults.set("restedSeconds", Value(60.0));
    EXPECT_EQ(restedSinceText(defaults, "en"), "Jan 5, 2026");
}

} // namespace
} // anonymous namespace
} // namespace nokto
