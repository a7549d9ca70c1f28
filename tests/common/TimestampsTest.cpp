#include "common/Timestamps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace timestamps_test {

// The three forms side by side: log lines round to the microsecond, dates cut the seconds off downwards,
// and times the calendar cannot hold come out as the epoch.
TEST(TimestampsTest, FormsOfOneMoment) {
    struct Case {
        WallTime time;
        std::string log;
        std::string iso;
        std::string date;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {1796083200.0, "2026-12-01T00:00:00Z", "2026-12-01T00:00:00.000Z", "2026-12-01 00:00:00 +0000"},
        {1796083200.123, "2026-12-01T00:00:00Z", "2026-12-01T00:00:00.123Z", "2026-12-01 00:00:00 +0000"},
        {1796083259.9999996, "2026-12-01T00:01:00Z", "2026-12-01T00:01:00.000Z", "2026-12-01 00:00:59 +0000"},
        {-0.5, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.500Z", "1969-12-31 23:59:59 +0000"},
        {nan, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z", "1970-01-01 00:00:00 +0000"},
        {infinity, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z", "1970-01-01 00:00:00 +0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logTimestamp(c.time), c.log) << c.time;
        EXPECT_EQ(isoTimestamp(c.time), c.iso) << c.time;
        EXPECT_EQ(dateDescription(c.time), c.date) << c.time;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
