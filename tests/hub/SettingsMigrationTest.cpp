/*
 * Runs the settings migration on small simulated desktops and checks what it leaves in the
 * defaults and what it writes to the log. Both tests are table driven: the screens and the old
 * values are put in place, migrateSettings runs once, and the outcome is compared with the row. A
 * new desktop for each row keeps stored values from leaking into the next.
 */
#include "hub/SettingsMigration.h"

#include "common/BuiltInTables.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace nokto {
namespace {
namespace settings_migration_test {

// Puts a newline between items and none at the end, the form the app lists have in the defaults,
// so the result can be compared with a stored value directly.
std::string lines(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items)
        out += (out.empty() ? "" : "\n") + i;
    return out;
}

TEST(SettingsMigrationTest, CarriesOldSettingsOver) {
    struct Case {
        std::string name;
        std::vector<std::string> screens;
        std::vector<std::pair<std::string, Value>> stored;
        std::vector<std::pair<std::string, Value>> expected;
    };
    // Used by two rows with opposite results: without alertAppsMigratedV1 this list is replaced by
    // the defaults, while with the flag already true it is kept as it stands.
    const std::string oldAgents5 = "com.anthropic.claudefordesktop\ncom.openai.codex\ncom.openai.chat\n"
                                   "com.google.antigravity\ncom.apple.Safari.WebApp.A082848C-5014-4033-8479-E197F9539155";
    // Screens match by name: with A and B present, monitor A becomes monitorsOff B, which lists
    // the screens left out rather than the one covered. A alone gives an empty text, whereas zzz,
    // matching nothing, leaves monitorsOff at a default Value.
    const std::vector<Case> cases = {
        {"monitor of two", {"A", "B"}, {{"monitor", Value("A")}},
         {{"monitor", Value()}, {"monitorsOff", Value("B")}}},
        {"monitor alone", {"A"}, {{"monitor", Value("A")}}, {{"monitor", Value()}, {"monitorsOff", Value("")}}},
        {"monitor naming no screen here covers every screen", {"A", "B"}, {{"monitor", Value("zzz")}},
         {{"monitor", Value()}, {"monitorsOff", Value()}}},
        {"empty monitor", {"A", "B"}, {{"monitor", Value("")}, {"monitorsOff", Value("X")}},
         {{"monitor", Value()}, {"monitorsOff", Value("X")}}},
        {"explicit bools", {"A"}, {{"keepCallsLit", Value(true)}},
         {{"keepCallsLit", Value(true)}, {"showKeptWindowPill", Value(false)}}},
        {"outdated messages", {"A"}, {{"messageApps", Value("net.whatsapp.WhatsApp\ncom.apple.MobileSMS")}},
         {{"messageApps", Value(lines(defaultMessageApps()))}, {"alertAppsMigratedV1", Value(true)}}},
        {"customised messages", {"A"}, {{"messageApps", Value("a\nb\nc")}},
         {{"messageApps", Value("a\nb\nc")}, {"alertAppsMigratedV1", Value(true)}}},
        {"outdated agents", {"A"}, {{"agentApps", Value(oldAgents5)}},
         {{"agentApps", Value(lines(defaultAgentApps()))}}},
        {"already migrated", {"A"}, {{"alertAppsMigratedV1", Value(true)}, {"agentApps", Value(oldAgents5)}},
         {{"agentApps", Value(oldAgents5)}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SimDesktop desk;
        double x = 0;
        for (const auto& name : k.screens) {
            // The screens lie side by side without overlapping: the first starts at x 0, the
            // second at 800.
            desk.addScreen({x, 0, 800, 600}, name, "uuid-" + name);
            x += 800;
        }
        for (const auto& [key, value] : k.stored)
            desk.defaults().set(key, value);
        migrateSettings(desk.defaults(), desk.screens());
        // Keys outside the expected list are not compared, so a further effect of the migration
        // needs its own entry to be noticed.
        for (const auto& [key, value] : k.expected)
            EXPECT_EQ(desk.defaults().value(key), value) << key;
    }
}

// Which screens the old value chose, and why, reaches the log.
TEST(SettingsMigrationTest, TheOldCoveredScreenSaysWhatItChose) {
    const struct {
        const char* monitor;
        const char* line;
    } cases[] = {
        {"zzz", "settings: the old covered screen \"zzz\" names no screen here (screens: A, B); every screen stays "
                "covered"},
        {"A", "settings: the old covered screen \"A\" stays the one covered; left uncovered: B"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.monitor);
        SimDesktop desk;
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 800, 600}, "A", "uuid-A");
        desk.addScreen({800, 0, 800, 600}, "B", "uuid-B");
        desk.defaults().set("monitor", Value(k.monitor));
        migrateSettings(desk.defaults(), desk.screens());
        std::stringstream log;
        log << std::ifstream(LogFile::logPath()).rdbuf();
        // Searches within the text rather than comparing whole lines, as a log line may carry a
        // prefix before its message.
        EXPECT_NE(log.str().find(k.line), std::string::npos) << log.str();
        // Turns the log away from this desktop's path before the desktop is destroyed at the end
        // of the round.
        LogFile::configure("");
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
