/*
 * Checks small helpers against fixed inputs: the app labels built for log lines, the built-in
 * lookup tables, and an object that gives back its display assertion when it is destroyed. The
 * running apps come from a simulated workspace, so the labels do not depend on the machine.
 */
#include "common/BuiltInTables.h"
#include "activity/DisplayAwake.h"

#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace nokto {
namespace {
namespace built_in_tables_test {

TEST(BuiltInTablesTest, AppNamesForLogLines) {
    SimRunLoop runLoop;
    SimWorkspace workspace(runLoop);
    workspace.addApp(RunningApp{.pid = 300, .bundleId = "org.mozilla.firefox", .name = "Firefox"});
    workspace.addApp(RunningApp{.pid = 200, .bundleId = "helper", .name = ""});
    // Labels come out in ascending pid order: 200, 300, 999. An empty name and an unknown pid both
    // fall back to the number, and a pid without a reason keeps empty brackets.
    EXPECT_EQ(appNames({300, 200, 999}, {{300, "audio"}, {999, "cpu 80%"}}, workspace),
              (std::vector<std::string>{"200 []", "Firefox [audio]", "999 [cpu 80%]"}));
    EXPECT_TRUE(appNames({}, {}, workspace).empty());
}

TEST(BuiltInTablesTest, TablesHoldWhatTheirUsersCompare) {
    // An identifier in two groups would make two different apps count as one.
    std::vector<std::string> all;
    for (const auto& group : appIdentityAliases())
        all.insert(all.end(), group.begin(), group.end());
    // adjacent_find sees only equal neighbours, so without this sort a duplicate in two distant
    // groups would go unnoticed.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // Capture names are compared lower-cased and trimmed, so the table must hold them that way.
    for (const std::string& name : captureStateNames()) {
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), ::isupper)) << name;
        EXPECT_FALSE(name.front() == ' ' || name.back() == ' ') << name;
    }
    EXPECT_FALSE(responsiblePIDFunction());
    EXPECT_EQ(accessibilityPaneLabel(), "Accessibility");
}

TEST(DisplayAwakeTest, ReleasesItsAssertionOnlyWhenHeld) {
    std::vector<std::uint32_t> released;
    {
        DisplayAwake held;
        held.id = 7;
        held.held = true;
        held.release = [&](std::uint32_t id) { released.push_back(id); };
        // The held flag keeps its default here; an 8 in the list would mean the destructor
        // released without looking at it.
        DisplayAwake idle;
        idle.id = 8;
        idle.release = [&](std::uint32_t id) { released.push_back(id); };
    }
    EXPECT_EQ(released, std::vector<std::uint32_t>{7});
}

} // namespace
} // anonymous namespace
} // namespace nokto
