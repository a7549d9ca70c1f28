/*
 * Exercises a bounded event log that keeps the newest 500 entries, counts those it pushed out, and
 * can be dumped repeatedly without losing anything. Events are recorded with explicit times and
 * the dump takes its pid and time as arguments, so results are exact and independent of the clock.
 */
#include "common/FlightRecorder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace flight_recorder_test {

constexpr WallTime kStart = 1738310709.0; // 2025-01-31T08:05:09Z

// Numbers start at 1, so the last event carries the total count. Times lie one millisecond apart,
// in recording order.
void recordMany(FlightRecorder& recorder, int count) {
    for (int i = 1; i <= count; ++i)
        recorder.record("log", "event " + std::to_string(i), "", kStart + i / 1000.0);
}

TEST(FlightRecorderTest, KeepsTheNewestEventsAndCountsDrops) {
    struct Case {
        int recorded;
        std::int64_t count;
        std::int64_t dropped;
        std::string first;
    };
    // With 501 events the first is pushed out, so one is dropped and the oldest left is event 2.
    // With 1000, events 1 to 500 are gone.
    const std::vector<Case> cases = {
        {0, 0, 0, ""},
        {1, 1, 0, "event 1"},
        {500, 500, 0, "event 1"},
        {501, 500, 1, "event 2"},
        {1000, 500, 500, "event 501"},
    };
    for (const Case& c : cases) {
        FlightRecorder recorder;
        recordMany(recorder, c.recorded);
        const FlightDump dump = recorder.dump(4242, kStart);
        EXPECT_EQ(dump.count, c.count) << c.recorded;
        EXPECT_EQ(dump.dropped, c.dropped) << c.recorded;
        EXPECT_EQ(dump.capacity, 500);
        // Has to stop the test on a mismatch, since front() and back() below need a non-empty
        // list.
        ASSERT_EQ(static_cast<std::int64_t>(dump.events.size()), c.count);
        if (c.count > 0) {
            EXPECT_EQ(dump.events.front().event, c.first);
            EXPECT_EQ(dump.events.back().event, "event " + std::to_string(c.recorded));
        }
    }
}

TEST(FlightRecorderTest, DumpDoesNotConsumeAndHasItsFileForm) {
    FlightRecorder recorder;
    recorder.record("log", "status: x", "", kStart + 0.123);
    recorder.record("media", "mediaNow changed", "Firefox, mpv", kStart + 1.5);
    const FlightDump first = recorder.dump(4242, kStart + 2);
    const FlightDump second = recorder.dump(4242, kStart + 3);
    // Only the events are compared: the two dumps were made a second apart, so their generation
    // times differ.
    EXPECT_EQ(first.events, second.events);

    const nlohmann::json expected = nlohmann::json::parse(R"({
        "capacity": 500, "count": 2, "dropped": 0, "generatedAt": "2025-01-31T08:05:11.000Z", "pid": 4242,
        "events": [
            {"detail": "", "event": "status: x", "site": "log", "timestamp": "2025-01-31T08:05:09.123Z"},
            {"detail": "Firefox, mpv", "event": "mediaNow changed", "site": "media",
             "timestamp": "2025-01-31T08:05:10.500Z"}
        ]})");
    // Comparing parsed JSON ignores key order and spacing. Times are UTC with three decimals, so
    // kStart + 1.5 appears as 08:05:10.500Z.
    EXPECT_EQ(first.toJSON(), expected);
}

} // namespace
} // anonymous namespace
} // namespace nokto
