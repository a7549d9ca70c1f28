#include "scene/ListedWindows.h"

#include "platform/WindowList.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nokto {
namespace {
namespace listed_windows_test {

Value record(std::uint32_t number, std::int32_t pid) {
    return Value::Object{{WindowKeys::number, number}, {WindowKeys::ownerPid, pid}, {WindowKeys::layer, 0}};
}

// The desktop hands out a record it kept as the same object and a changed window as a new record, so each
// list below is built from the same record values where the window did not change.
TEST(ListedWindowsTest, WindowsThatLeaveOrChangeProcessAreToldOnceAcrossKeptRecords) {
    const Value a = record(1, 10), b = record(2, 20), c = record(3, 30);
    const Value bMoved = record(2, 20);      // window 2 read again, same process
    const Value bReused = record(2, 21);     // number 2 now another process's window
    const Value aRepeated = record(1, 11);   // number 1 listed a second time, by another process
    const Value unnumbered = Value::Object{{WindowKeys::ownerPid, 40}};
    const Value bAgain = record(2, 21), cReused = record(3, 31);

    struct Step {
        const char* name;
        Value::Array list;
        std::vector<std::uint32_t> gone;
        std::optional<std::int32_t> processOfOne;
        std::size_t listed;
    };
    const Step steps[] = {
        {"first list", {a, b, c}, {}, 10, 3},
        {"window 2 closed", {a, c}, {2}, 10, 2},
        {"window 2 back, as a new window", {a, bMoved, c}, {}, 10, 3},
        {"number 2 another process's", {a, bReused, c}, {2}, 10, 3},
        {"number 1 listed twice, the first record another process's", {aRepeated, a, bReused, c}, {1}, 11, 3},
        {"the first of the two records left", {a, bReused, c}, {1}, 10, 3},
        {"listed twice again, the first record still the same", {a, bReused, c, aRepeated}, {}, 10, 3},
        {"the first of the two records left again", {bReused, c, aRepeated, unnumbered}, {1}, 11, 3},
        {"the last record of window 1 left", {bReused, c, unnumbered}, {1}, std::nullopt, 2},
        {"every record read anew", {bAgain, cReused}, {3}, std::nullopt, 2},
        {"the same records in another order", {cReused, bAgain}, {}, std::nullopt, 2},
    };
    ListedWindows listed;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const Value list = step.list;
        std::vector<std::uint32_t> gone = listed.follow(list);
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, step.gone);
        EXPECT_EQ(listed.processOf(1), step.processOfOne);
        EXPECT_EQ(listed.numbers().size(), step.listed);
        EXPECT_TRUE(listed.follow(list).empty()) << "the same list tells nothing again";
    }
}

} // namespace listed_windows_test
} // anonymous namespace
} // namespace nokto
