/*
 * Checks how a display gets its key and the name shown for it, on simulated defaults.
 * displayIdentity builds the key from the uuid, or from the number when there is none. ScreenNames
 * maps keys to the names a user gave and otherwise numbers displays that share a name. Names are
 * cleaned before they reach the stored map, which a new ScreenNames starts from.
 */
#include "scene/ScreenNames.h"
#include "common/SettingsTable.h"

#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace screen_names_test {

ScreenInfo display(std::uint32_t number, std::optional<std::string> uuid, std::string name) {
    ScreenInfo s;
    s.displayNumber = number;
    s.uuid = std::move(uuid);
    s.name = std::move(name);
    return s;
}

// Names are remembered by key across calls, so the order of the checks matters: AB-12 must be seen
// as Studio before the Renamed check can get Studio back.
TEST(DisplayIdentityTest, KeysFollowTheDisplaysUuidNotItsNumber) {
    EXPECT_EQ(displayIdentity(display(7001, "AB-12", "Studio")).id, "displayUUID:AB-12");
    EXPECT_EQ(displayIdentity(display(7002, "AB-12", "Studio")).id, "displayUUID:AB-12") << "reconnected elsewhere";
    EXPECT_EQ(displayIdentity(display(7003, std::nullopt, "Panel")), (DisplayIdentity{"displayID:7003", "Panel"}));
    // The name seen first holds for the run; a different monitor on the same number gets its own key.
    EXPECT_EQ(displayIdentity(display(7001, "AB-12", "Renamed")).name, "Studio");
    EXPECT_EQ(displayIdentity(display(7001, "CD-34", "Other")), (DisplayIdentity{"displayUUID:CD-34", "Other"}));
    EXPECT_EQ(displayIdentity(display(0, std::nullopt, "Ghost")).id, "displayID:0");
}

TEST(ScreenNamesTest, SameNamesAreNumberedByKeyUntilTheUserNamesOne) {
    SimRunLoop loop;
    SimDefaults defaults(loop);
    ScreenNames names(defaults);
    const DisplayIdentity a{"displayUUID:B", "DELL U2720Q"};
    const DisplayIdentity b{"displayUUID:A", "DELL U2720Q"};
    const DisplayIdentity c{"displayUUID:C", "Built-in"};
    // The display a stands first here, but its key sorts after b's, so b gets number 1 and a
    // number 2.
    const std::vector<DisplayIdentity> all{a, b, c};
    EXPECT_EQ(names.displayName(b, all), "DELL U2720Q (1)");
    EXPECT_EQ(names.displayName(a, all), "DELL U2720Q (2)");
    EXPECT_EQ(names.displayName(c, all), "Built-in");

    names.setName("Left", a.id);
    EXPECT_EQ(names.displayName(a, all), "Left");
    EXPECT_EQ(names.displayName(b, all), "DELL U2720Q");
    EXPECT_EQ(names.disambiguatedName("Built-in", "displayUUID:X", {c, {"displayUUID:Y", "Built-in"}}), "Built-in")
        << "a key not among the same names keeps the name";
}

TEST(ScreenNamesTest, NamesAreCleanedBeforeTheyAreStored) {
    struct Case {
        const char* name;
        std::string input;
        std::optional<std::string> stored;
    };
    // The limit counts characters as a reader sees them, not bytes or code points: 59 letters and
    // two accented e's make 61, so the last e goes together with its accent.
    const std::string sixty(60, 'x');
    const std::vector<Case> cases{
        {"80 characters", std::string(80, 'x'), sixty},
        {"tab and line break inside", "Left\tdesk\nscreen", "Leftdeskscreen"},
        {"spaces around, spaces inside", "  Left  desk \n", "Left  desk"},
        {"direction override", "Left\u202Edesk", "Leftdesk"},
        {"only blanks", " \t\n ", std::nullopt},
        {"empty", "", std::nullopt},
        {"accents count once", std::string(59, 'x') + "e\u0301e\u0301", std::string(59, 'x') + "e\u0301"},
        {"flags count once", std::string(59, 'x') + "\U0001F1EA\U0001F1F8\U0001F1EB\U0001F1F7",
         std::string(59, 'x') + "\U0001F1EA\U0001F1F8"},
        {"broken UTF-8", "Left\xFF", "Left\uFFFD"},
    };
    SimRunLoop loop;
    SimDefaults defaults(loop);
    ScreenNames names(defaults);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A name is already set before each input, so one that cleans down to nothing has to
        // remove it.
        names.setName("previous", "displayID:1");
        names.setName(k.input, "displayID:1");
        const auto it = names.aliases().find("displayID:1");
        EXPECT_EQ(it == names.aliases().end() ? std::nullopt : std::optional<std::string>(it->second), k.stored);
        const Value stored = settings::displayAliases.read(defaults);
        ASSERT_TRUE(stored.asObject());
        EXPECT_EQ(stored["displayID:1"].asString(), k.stored);
    }
}

TEST(ScreenNamesTest, StoredNamesAreReadOnceAndOnlyAsAMapOfTexts) {
    SimRunLoop loop;
    SimDefaults defaults(loop);
    settings::displayAliases.write(defaults, Value::Object{{"displayID:1", "Desk"}, {"displayID:2", "Wall"}});
    EXPECT_EQ(ScreenNames(defaults).aliases().size(), 2u);
    // A single value that is not text discards the whole map, Desk included.
    settings::displayAliases.write(defaults, Value::Object{{"displayID:1", "Desk"}, {"displayID:2", 3}});
    ScreenNames damaged(defaults);
    EXPECT_TRUE(damaged.aliases().empty());
    int changes = 0;
    damaged.setOnChange([&] { ++changes; });
    damaged.setName("Side", "");
    EXPECT_EQ(changes, 0) << "no key, no change";
    damaged.setName("Side", "displayID:3");
    EXPECT_EQ(changes, 1);
    // The write replaces the stored map with the names in memory, so Desk, dropped at reading, is
    // now gone from the defaults too.
    EXPECT_EQ(settings::displayAliases.read(defaults), (Value(Value::Object{{"displayID:3", "Side"}})));
}

} // namespace
} // anonymous namespace
} // namespace nokto
