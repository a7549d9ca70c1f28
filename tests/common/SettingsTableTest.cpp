/*
 * Checks the table of settings entries: the type each entry reads and accepts, the default it
 * gives, and how it treats stored values that are out of range or of the wrong type. The type
 * rules are asserted at compile time. For the values, each entry is wrapped so that its read
 * yields a plain Value, which lets entries of different types share one list of cases. One test
 * runs that list against the simulated defaults; another compares its keys with settings::allKeys,
 * so a listed key without a case fails. The remaining tests cover line lists and what writes
 * store.
 */
#include "common/SettingsTable.h"

#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string_view>
#include <type_traits>

namespace nokto {
namespace {
namespace settings_table_test {

// True if calling write with a value of this type compiles. It makes no call, so a forbidden write
// can be stated as a failed requirement instead of breaking the build.
template <typename Setting, typename T>
concept WritableWith = requires(const Setting& setting, Defaults& d, T value) { setting.write(d, value); };

// A Boolean setting is written only from a bool, and each kind reads as its own type.
static_assert(WritableWith<BoolSetting, bool>);
// An int would otherwise turn into a bool unasked, so a 2 would be stored as true without a word.
static_assert(!WritableWith<BoolSetting, int>);
// A text literal converts to bool through its pointer, and even "false" would be written as true.
// That is why the write must refuse it.
static_assert(!WritableWith<BoolSetting, const char*>);
// A single text is not a list. A caller with one entry has to wrap it, which keeps a text from
// being stored as if it were already in the list's form.
static_assert(!WritableWith<LineListSetting, std::string>);
// The read has to be 64 bits wide, so that a stored number above the int range can be limited
// properly instead of wrapping on the way. std::declval is only used for its type; no store is
// needed.
static_assert(std::is_same_v<decltype(settings::idleSeconds.read(std::declval<const Defaults&>())),
                             std::int64_t>);
// Lists of apps read as a set, so duplicates fall together and the order in the store has no
// meaning to the reader.
static_assert(std::is_same_v<decltype(settings::alwaysLitApps.read(std::declval<const Defaults&>())),
                             std::set<std::string>>);

// One overload for each type that a read returns, so that entry can call asValue without knowing
// the kind of setting. An entry type with a new result type needs an overload here.
Value asValue(bool b) { return Value(b); }
Value asValue(std::int64_t i) { return Value(i); }
Value asValue(double d) { return Value(d); }
Value asValue(std::string s) { return Value(std::move(s)); }
// For settings that are handed out as stored, such as displayAliases; a missing value also passes
// through as missing.
Value asValue(Value v) { return v; }
// A set is walked in sorted order, so the resulting array is sorted and free of duplicates
// whatever was stored.
Value asValue(const std::set<std::string>& lines) {
    Value::Array array;
    for (const std::string& line : lines)
        array.emplace_back(line);
    return Value(std::move(array));
}

// One table entry seen through its key and its read, whatever its kind.
struct Entry {
    std::string_view key;
    // Takes the store and returns the validated result as a Value, so the test can compare results
    // of different types in the same way.
    std::function<Value(const Defaults&)> read;
};

// Wraps one setting of whatever type into an Entry.
template <typename Setting>
Entry entry(const Setting& setting) {
    // The closure keeps a reference to the setting, not a copy, so the argument must outlive the
    // Entry. That holds for the objects in the settings namespace, but a temporary passed here
    // would be gone before the read.
    return {setting.key(), [&setting](const Defaults& d) { return asValue(setting.read(d)); }};
}

// Builds the expected value of a line list in the form that asValue gives to a set. The entries
// must therefore be written in sorted order: "b\na" in the store is expected as lines({"a", "b"}).
Value lines(std::initializer_list<const char*> entries) {
    Value::Array array;
    for (const char* e : entries)
        array.emplace_back(e);
    return Value(std::move(array));
}

// One row of the table: what is stored under the entry's key and what its read must then give. The
// name appears in the failure message, so it has to tell rows with the same key apart.
struct Case {
    const char* name;
    Entry setting;
    Value stored; // missing: nothing stored
    Value expected;
};

// Builds the whole table anew on each call; one test uses the values, another only the keys. A
// switch accepts a number, with anything but zero as true, yet ignores text: "yes" and "true"
// leave the default in place. Number text is accepted only by some entries: pausedUntil reads "
// 120" as 120, while idleSeconds and workFocusStartedAt give their defaults for "60" and "5". A
// new row should follow what its own entry does, not its neighbour.
std::vector<Case> cases() {
    using namespace settings;
    // Infinity counts as unusable, not as a very large number. The dictation limit cuts 1000 down
    // to 60 but answers infinity with its default of 3, and the zoom does the same with 1.5 and 1.
    const double inf = std::numeric_limits<double>::infinity();
    // The smallest number that no longer fits an int. The widening comes before the addition, as
    // adding 1 in int would overflow. Entries without an upper limit, such as mediaAwakeMinutes
    // and frameRate, must return it unchanged; idleSeconds brings it down to seven days, and
    // workFocusMinutes, which takes only certain lengths, gives 0.
    const std::int64_t intMaxPlusOne = std::int64_t{std::numeric_limits<int>::max()} + 1;
    // Still a valid integer, so idleSeconds limits it to seven days. Compare the next value, which
    // is larger by one and is treated differently.
    const std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    // Exactly 2^63, one more than a 64-bit signed integer can hold. It is a whole number, but
    // converting it would be undefined, so integer entries must turn it down and give their
    // defaults: 300 for idleSeconds and -1 for mediaAwakeMinutes. The zoom reads a real and simply
    // cuts it to 1.5.
    const double twoTo63 = 9223372036854775808.0;
    // As a stored value it means that the key is absent. As an expected one it means that the
    // entry has no default and its read reports nothing, as with customMarks or pinMemory.
    const Value none;
    // A value of a type that neither a number nor a switch can be made from, used to reach the
    // fallback: pausedUntil gives 0 and stayAwake gives true.
    const Value data(Value::Data{{1}});
    // Entries differ in how they treat a number outside their range. Some move it to the nearest
    // limit: fxMaxSide turns -5 into 1. Others give the default: effectSeconds turns -1 into 0.4,
    // and workFocusShade, which knows only certain steps, turns 0.6 into 1. idleSeconds does both,
    // with 0 giving the default 300 and anything above seven days giving seven days. An integer
    // entry takes a real only if it is whole, so 120.0 reads as 120 and 2.5 as the default.
    return {
        // Switches, modes and staying awake.
        {"enabled absent", entry(enabled), none, Value(true)},
        {"enabled text yes", entry(enabled), Value("yes"), Value(true)},
        {"enabled false", entry(enabled), Value(false), Value(false)},
        {"enabled number 0", entry(enabled), Value(0), Value(false)},
        {"enabled number 2", entry(enabled), Value(2), Value(true)},
        {"enabled real 0.5", entry(enabled), Value(0.5), Value(true)},
        {"pausedUntil absent", entry(pausedUntil), none, Value(0.0)},
        {"pausedUntil seconds", entry(pausedUntil), Value(1796126400.5), Value(1796126400.5)},
        {"pausedUntil number text", entry(pausedUntil), Value(" 120"), Value(120.0)},
        {"pausedUntil Boolean", entry(pausedUntil), Value(true), Value(1.0)},
        {"pausedUntil data", entry(pausedUntil), data, Value(0.0)},
        {"spotlight absent", entry(spotlight), none, Value(false)},
        {"focusMode on", entry(focusMode), Value(true), Value(true)},
        {"followTrigger absent", entry(followTrigger), none, Value("click")},
        {"followTrigger number", entry(followTrigger), Value(3), Value("3")},
        {"customMarks absent", entry(customMarks), none, none},
        {"customMarksUnreadable absent", entry(customMarksUnreadable), none, none},
        {"customRestDark absent", entry(customRestDark), none, Value(false)},
        {"customMigratedV1 absent", entry(customMigratedV1), none, Value(false)},
        {"customTrigger absent", entry(customTrigger), none, Value("hover")},
        {"customTrigger click", entry(customTrigger), Value("click"), Value("click")},
        {"stayAwake data", entry(stayAwake), data, Value(true)},
        {"media absent", entry(mediaAwakeMinutes), none, Value(-1)},
        {"media 30", entry(mediaAwakeMinutes), Value(30), Value(30)},
        {"media negative kept", entry(mediaAwakeMinutes), Value(-5), Value(-5)},
        {"agentMode absent", entry(agentMode), none, Value(false)},

        // Going dark.
        {"idle absent", entry(idleSeconds), none, Value(300)},
        {"idle 2.5 is no whole number", entry(idleSeconds), Value(2.5), Value(300)},
        {"idle whole real", entry(idleSeconds), Value(120.0), Value(120)},
        {"idle text", entry(idleSeconds), Value("60"), Value(300)},
        {"idle 1", entry(idleSeconds), Value(1), Value(1)},
        {"idle 0", entry(idleSeconds), Value(0), Value(300)},
        {"idle negative", entry(idleSeconds), Value(-20), Value(300)},
        {"wakeEffect absent", entry(wakeEffect), none, Value("fade")},
        {"wakeEffect melt", entry(wakeEffect), Value("melt"), Value("melt")},
        {"effect absent", entry(effectSeconds), none, Value(0.4)},
        {"effect 1.5", entry(effectSeconds), Value(1.5), Value(1.5)},
        {"effect whole number", entry(effectSeconds), Value(2), Value(2.0)},
        {"effect 0", entry(effectSeconds), Value(0.0), Value(0.0)},
        {"effect 10", entry(effectSeconds), Value(10.0), Value(10.0)},
        {"effect negative", entry(effectSeconds), Value(-1.0), Value(0.4)},
        {"effect infinite", entry(effectSeconds), Value(inf), Value(0.4)},
        {"effect not a number", entry(effectSeconds), Value(std::nan("")), Value(0.4)},
        {"effect huge", entry(effectSeconds), Value(1e9), Value(0.4)},
        {"effect bool", entry(effectSeconds), Value(true), Value(0.4)},
        {"frameRate absent", entry(frameRate), none, Value(0)},
        {"frameRate 120", entry(frameRate), Value(120), Value(120)},
        {"frameRate whole real", entry(frameRate), Value(60.0), Value(60)},
        {"gpu absent", entry(fxGPUMaxPixels), none, Value(4194304)},
        {"gpu small", entry(fxGPUMaxPixels), Value(1000), Value(262144)},
        {"gpu negative", entry(fxGPUMaxPixels), Value(-4), Value(262144)},
        {"gpu large", entry(fxGPUMaxPixels), Value(8000000), Value(8000000)},
        {"gpu side absent", entry(fxGPUMaxSide), none, Value(5120)},
        {"gpu side 2048", entry(fxGPUMaxSide), Value(2048), Value(2048)},
        {"bitmap side absent", entry(fxMaxSide), none, Value(1024)},
        {"bitmap side text", entry(fxMaxSide), Value("2000"), Value(1024)},
        {"bitmap side negative", entry(fxMaxSide), Value(-5), Value(1)},
        {"bitmap side 4096", entry(fxMaxSide), Value(4096), Value(4096)},
        {"video controls absent", entry(videoControlsStayDark), none, Value(true)},
        {"video controls off", entry(videoControlsStayDark), Value(false), Value(false)},
        {"dictating absent", entry(keepActiveWhileDictating), none, Value(true)},
        {"dictation limit absent", entry(dictationMaxMinutes), none, Value(3.0)},
        {"dictation limit text", entry(dictationMaxMinutes), Value("long"), Value(3.0)},
        {"dictation limit infinite", entry(dictationMaxMinutes), Value(inf), Value(3.0)},
        {"dictation limit 0.1", entry(dictationMaxMinutes), Value(0.1), Value(0.5)},
        {"dictation limit 1000", entry(dictationMaxMinutes), Value(1000), Value(60.0)},
        {"dictation window absent", entry(dictationLitSeconds), none, Value(30)},
        {"dictation window text", entry(dictationLitSeconds), Value("soon"), Value(30)},
        {"settings on Escape absent", entry(openSettingsOnEscExit), none, Value(true)},

        // Work Focus.
        {"shade absent", entry(workFocusShade), none, Value(1.0)},
        {"shade 0.5", entry(workFocusShade), Value(0.5), Value(0.5)},
        {"shade 0.75", entry(workFocusShade), Value(0.75), Value(0.75)},
        {"shade 0.6", entry(workFocusShade), Value(0.6), Value(1.0)},
        {"minutes absent", entry(workFocusMinutes), none, Value(0)},
        {"minutes 25", entry(workFocusMinutes), Value(25), Value(25)},
        {"minutes 50", entry(workFocusMinutes), Value(50), Value(50)},
        {"minutes 90", entry(workFocusMinutes), Value(90.0), Value(90)},
        {"minutes 30", entry(workFocusMinutes), Value(30), Value(0)},
        {"session absent", entry(workFocusActive), none, Value(false)},
        {"start absent", entry(workFocusStartedAt), none, Value(0.0)},
        {"start text is no number", entry(workFocusStartedAt), Value("5"), Value(0.0)},
        {"end absent", entry(workFocusEndsAt), none, Value(0.0)},
        {"end whole 0", entry(workFocusEndsAt), Value(0), Value(0.0)},
        {"keep absent", entry(workFocusKeep), none, Value(2)},
        {"keep 1", entry(workFocusKeep), Value(1), Value(1)},
        {"keep text is no number", entry(workFocusKeep), Value("one"), Value(2)},

        // Screens.
        {"monitorsOff absent", entry(monitorsOff), none, lines({})},
        {"monitorsOn lines", entry(monitorsOn), Value("b\na"), lines({"a", "b"})},
        {"mainScreen absent", entry(mainScreen), none, Value("")},
        {"mainScreen number", entry(mainScreen), Value(2.5), Value("2.5")},
        {"aliases absent", entry(displayAliases), none, none},
        {"aliases kept as stored", entry(displayAliases), Value(Value::Object{{"displayID:1", "Desk"}}),
         Value(Value::Object{{"displayID:1", "Desk"}})},

        // What stays lit.
        {"videoOnly absent", entry(videoOnly), none, Value(true)},
        {"videoOnly off", entry(videoOnly), Value(false), Value(false)},
        {"streamLayout absent", entry(streamLayout), none, Value("video")},
        {"streamLayout Boolean", entry(streamLayout), Value(true), Value("video")},
        {"centerVideo absent", entry(centerVideo), none, Value(false)},
        {"restBrowserBars absent", entry(restBrowserBars), none, Value(false)},
        {"allFloating absent", entry(allFloating), none, Value(false)},
        {"allMedia on", entry(allMedia), Value(true), Value(true)},
        {"keepLastUsed absent", entry(keepLastUsed), none, Value(false)},
        {"keepLastUsed number 1", entry(keepLastUsed), Value(1), Value(true)},
        {"keepCallsLit text true", entry(keepCallsLit), Value("true"), Value(false)},
        {"pill absent", entry(showKeptWindowPill), none, Value(false)},
        {"alwaysLitApps absent", entry(alwaysLitApps), none, lines({})},
        {"neverKeepLitApps absent", entry(neverKeepLitApps), none, lines({})},
        {"pinMemory absent", entry(pinMemory), none, none},

        // The video search's word lists: read as stored, each reader keeps only texts.
        {"videoMatch absent", entry(videoMatch), none, none},
        {"playerMatch list", entry(playerMatch), Value(Value::Array{Value("x")}), Value(Value::Array{Value("x")})},
        {"chatMatch empty list", entry(chatMatch), Value(Value::Array{}), Value(Value::Array{})},
        {"chatSite absent", entry(chatSite), none, none},

        // Waking for news.
        {"wakeForMessages absent", entry(wakeForMessages), none, Value(false)},
        {"wakeForAgents absent", entry(wakeForAgents), none, Value(false)},
        {"newsRevealsApp absent", entry(newsRevealsApp), none, Value(true)},
        {"newsRevealsApp text", entry(newsRevealsApp), Value("no"), Value(true)},
        {"messageApps absent", entry(messageApps), none, lines({})},
        {"agentApps absent", entry(agentApps), none, lines({})},

        // Rested time.
        {"restedDay absent", entry(restedDay), none, Value("")},
        {"restedSince absent", entry(restedSince), none, Value("")},
        {"restedSince day", entry(restedSince), Value("2026-11-01"), Value("2026-11-01")},
        {"rested absent", entry(restedSeconds), none, Value(0.0)},
        {"rested figure", entry(restedSeconds), Value(125.5), Value(125.5)},
        {"rested number text", entry(restedSeconds), Value("90"), Value(90.0)},
        {"rested unreadable", entry(restedSeconds), Value("lots"), Value(0.0)},
        {"rested more than a day", entry(restedSeconds), Value(1e12), Value(0.0)},
        {"rested infinite", entry(restedSeconds), Value(inf), Value(0.0)},
        {"rested negative", entry(restedSeconds), Value(-3.0), Value(0.0)},
        {"total absent", entry(settings::restedTotalSeconds), none, Value(0.0)},
        {"total figure", entry(settings::restedTotalSeconds), Value(5000.0), Value(5000.0)},
        {"total negative", entry(settings::restedTotalSeconds), Value(-1.0), Value(0.0)},
        {"total huge", entry(settings::restedTotalSeconds), Value(1e300), Value(0.0)},

        // Extremes of every number reader: each reads in 64 bits or as a real and keeps to its range.
        {"idle INT_MAX+1 is 7 days", entry(idleSeconds), Value(intMaxPlusOne), Value(maxIdleSeconds)},
        {"idle 2^32 is 7 days", entry(idleSeconds), Value(std::int64_t{4294967296}), Value(maxIdleSeconds)},
        {"idle largest integer is 7 days", entry(idleSeconds), Value(int64Max), Value(maxIdleSeconds)},
        {"idle 2^63 is no whole number", entry(idleSeconds), Value(twoTo63), Value(300)},
        {"idle NaN text", entry(idleSeconds), Value("NaN"), Value(300)},
        {"idle 7 days kept", entry(idleSeconds), Value(maxIdleSeconds), Value(maxIdleSeconds)},
        {"media INT_MAX+1 kept", entry(mediaAwakeMinutes), Value(intMaxPlusOne), Value(intMaxPlusOne)},
        {"media 2^63", entry(mediaAwakeMinutes), Value(twoTo63), Value(-1)},
        {"media NaN text", entry(mediaAwakeMinutes), Value("NaN"), Value(-1)},
        {"frameRate INT_MAX+1 kept", entry(frameRate), Value(intMaxPlusOne), Value(intMaxPlusOne)},
        {"frameRate negative kept", entry(frameRate), Value(-1), Value(-1)},
        {"frameRate NaN text", entry(frameRate), Value("NaN"), Value(0)},
        {"gpu 0", entry(fxGPUMaxPixels), Value(0), Value(262144)},
        {"gpu 2^63", entry(fxGPUMaxPixels), Value(twoTo63), Value(4194304)},
        {"gpu side INT_MAX+1 kept", entry(fxGPUMaxSide), Value(intMaxPlusOne), Value(intMaxPlusOne)},
        {"gpu side 0", entry(fxGPUMaxSide), Value(0), Value(5120)},
        {"gpu side negative", entry(fxGPUMaxSide), Value(-64), Value(5120)},
        {"gpu side 1 kept", entry(fxGPUMaxSide), Value(1), Value(1)},
        {"bitmap side 0", entry(fxMaxSide), Value(0), Value(1)},
        {"bitmap side NaN text", entry(fxMaxSide), Value("NaN"), Value(1024)},
        {"minutes INT_MAX+1", entry(workFocusMinutes), Value(intMaxPlusOne), Value(0)},
        {"minutes negative", entry(workFocusMinutes), Value(-25), Value(0)},
        {"effect NaN text", entry(effectSeconds), Value("NaN"), Value(0.4)},
        {"effect 2^63", entry(effectSeconds), Value(twoTo63), Value(0.4)},
        {"zoom 2^63", entry(settingsZoom), Value(twoTo63), Value(1.5)},
        {"zoom negative", entry(settingsZoom), Value(-1.0), Value(0.85)},
        {"pausedUntil NaN text", entry(pausedUntil), Value("NaN"), Value(0.0)},
        {"pausedUntil infinite text", entry(pausedUntil), Value("inf"), Value(0.0)},
        {"pausedUntil negative", entry(pausedUntil), Value(-5), Value(-5.0)},
        {"rested NaN text", entry(restedSeconds), Value("NaN"), Value(0.0)},
        {"total 2^63", entry(settings::restedTotalSeconds), Value(twoTo63), Value(0.0)},

        // The application.
        {"onboarded absent", entry(onboarded), none, Value(false)},
        {"URL automation absent", entry(allowURLAutomation), none, Value(false)},
        {"move offered absent", entry(moveToApplicationsOffered), none, Value(false)},
        {"zoom absent", entry(settingsZoom), none, Value(1.0)},
        {"zoom small", entry(settingsZoom), Value(0.5), Value(0.85)},
        {"zoom large", entry(settingsZoom), Value(3), Value(1.5)},
        {"zoom 1.2", entry(settingsZoom), Value(1.2), Value(1.2)},
        {"zoom infinite", entry(settingsZoom), Value(inf), Value(1.0)},
        {"migration mark absent", entry(alertAppsMigratedV1), none, Value(false)},

        // The status item and shortcuts.
        {"menu icon absent", entry(showMenuIcon), none, Value(true)},
        {"menu icon text", entry(showMenuIcon), Value("no"), Value(true)},
        {"news reveals app absent", entry(newsRevealsApp), none, Value(true)},
        {"shortcuts absent", entry(customShortcuts), none, none},

        // Busy apps and agents: any number, unclamped.
        {"busy absent", entry(busyPercent), none, Value(15.0)},
        {"busy text", entry(busyPercent), Value("high"), Value(15.0)},
        {"busy low", entry(busyPercent), Value(-2), Value(-2.0)},
        {"agent absent", entry(agentBusyPercent), none, Value(8.0)},
        {"agent figure", entry(agentBusyPercent), Value(12.5), Value(12.5)},
        {"worker absent", entry(agentWorkerBusyPercent), none, Value(3.5)},
        {"worker figure", entry(agentWorkerBusyPercent), Value(200), Value(200.0)},

        // The sky: a drift rate only within 1 to 240 a second (0 means none); twinkle groups as stored.
        {"drift absent", entry(skyDriftFPS), none, Value(0.0)},
        {"drift 90", entry(skyDriftFPS), Value(90), Value(90.0)},
        {"drift zero", entry(skyDriftFPS), Value(0), Value(0.0)},
        {"drift huge", entry(skyDriftFPS), Value(1e6), Value(0.0)},
        {"drift infinite", entry(skyDriftFPS), Value(inf), Value(0.0)},
        {"groups absent", entry(skyTwinkleGroups), none, Value(1)},
        {"groups 3", entry(skyTwinkleGroups), Value(3), Value(3)},
        {"films absent", entry(settingsFilms), none, Value(true)},
        {"films text", entry(settingsFilms), Value("no"), Value(true)},
        {"films off", entry(settingsFilms), Value(false), Value(false)},
        {"calm absent", entry(settingsMinimal), none, Value(false)},
        {"calm on", entry(settingsMinimal), Value(true), Value(true)},
        {"advanced absent", entry(settingsAdvanced), none, Value(false)},
        {"compact sidebar absent", entry(sidebarCompact), none, Value(false)},
    };
}

// Gives each test a store of its own, so values left by one test do not reach another.
class SettingsTableTest : public ::testing::Test {
protected:
    // The defaults are built from the run loop, so it has to be declared first.
    SimRunLoop runLoop;
    SimDefaults defaults{runLoop};
};

TEST_F(SettingsTableTest, EachEntryGivesItsDefaultAndValidatesWhatIsStored) {
    for (const Case& c : cases()) {
        const std::string key(c.setting.key);
        // A row without a stored value removes the key instead of storing a missing value, so the
        // read meets a key that really is absent.
        if (c.stored.isMissing())
            defaults.remove(key);
        else
            defaults.set(key, c.stored);
        EXPECT_EQ(c.setting.read(defaults), c.expected) << c.name;
        // Many rows share a key. Clearing it here keeps a row independent of the one before it.
        defaults.remove(key);
    }
}

// Ties the list of keys and the table of cases together in both directions. Adding a setting
// therefore means adding its key to settings::allKeys and at least one row to cases().
TEST_F(SettingsTableTest, KeysAreUniqueAndEveryEntryIsChecked) {
    // The set merges equal keys, so it comes out smaller than the list if one was entered twice.
    std::set<std::string_view> keys(settings::allKeys.begin(), settings::allKeys.end());
    EXPECT_EQ(keys.size(), settings::allKeys.size()) << "a key is listed twice";
    std::set<std::string_view> checked;
    for (const Case& c : cases()) {
        // First direction: a row whose key is not listed points to a setting left out of allKeys.
        EXPECT_TRUE(keys.count(c.setting.key)) << c.setting.key << " is missing from the list of keys";
        checked.insert(c.setting.key);
    }
    // Second direction: a listed key that no row has used. Only the presence of a row is checked
    // here, not how much it covers.
    for (std::string_view key : keys)
        EXPECT_TRUE(checked.count(key)) << key << " has no case above";
}

TEST_F(SettingsTableTest, LineListsDropEmptyLinesAndKeepBlanks) {
    EXPECT_TRUE(settings::alwaysLitApps.read(defaults).empty());
    // Splitting gives "a", an empty piece, "b", " b", "a" again and an empty piece after the last
    // newline. The empty ones are dropped and the second "a" merges with the first, but " b" keeps
    // its space and stays apart from "b", as entries are not trimmed.
    defaults.set("alwaysLitApps", Value("a\n\nb\n b\na\n"));
    EXPECT_EQ(settings::alwaysLitApps.read(defaults), (std::set<std::string>{"a", "b", " b"}));
    defaults.set("messageApps", Value(""));
    EXPECT_TRUE(settings::messageApps.read(defaults).empty());
    // A list that was stored without entries must remain distinguishable from one that was never
    // set, even though both read as empty.
    EXPECT_FALSE(defaults.value("messageApps").isMissing()); // its users then watch no app
}

TEST_F(SettingsTableTest, WritesStoreWhatTheReadsExpect) {
    // Lists are stored as one text with a newline between entries and none at the end. These two
    // names are not in alphabetical order, so the check would notice if a vector were sorted on
    // the way.
    settings::monitorsOff.write(defaults, std::vector<std::string>{"HDMI-1", "DP-2"});
    EXPECT_EQ(defaults.value("monitorsOff"), Value("HDMI-1\nDP-2")) << "a list keeps the order given";
    // A set has no order of insertion to keep, so it is stored sorted: "b", "a" becomes "a\nb".
    settings::neverKeepLitApps.write(defaults, std::set<std::string>{"b", "a"});
    EXPECT_EQ(defaults.value("neverKeepLitApps"), Value("a\nb"));

    // The half second must survive, which shows that the moment is stored as a real number and not
    // cut to whole seconds.
    settings::workFocusEndsAt.write(defaults, 1796126400.5);
    EXPECT_EQ(defaults.value("workFocusEndsAt"), Value(1796126400.5));
    // Writing no end stores an integer 0 and leaves the key in place. The read then gives 0.0, as
    // the table's row for a whole 0 expects, so a reader sees the same result as for an absent
    // key.
    settings::workFocusEndsAt.write(defaults, std::nullopt);
    // The kind is checked by itself so that a real 0.0 in the store would be noticed.
    EXPECT_EQ(defaults.value("workFocusEndsAt").kind(), Value::Kind::integer) << "no end keeps the key";
    EXPECT_EQ(defaults.value("workFocusEndsAt").asInteger(), 0);

    settings::agentMode.write(defaults, true);
    EXPECT_EQ(defaults.value("agentMode"), Value(true));
    // Unlike writing false, this takes the key away, so later reads give the default and isStored
    // can tell that no choice has been made.
    settings::agentMode.remove(defaults);
    EXPECT_FALSE(settings::agentMode.isStored(defaults));
}

} // namespace
} // anonymous namespace
} // namespace nokto
