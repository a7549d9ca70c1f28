/*
 * Checks how marks that keep or darken windows are loaded, saved, carried over from older settings
 * and matched to windows. The store runs on in-memory defaults, and what it learns of processes,
 * titles, window presence and time comes from the fixture's own fields, which a test can change
 * between calls. Stored JSON is put in by hand or read back to see what a save produced; a second
 * store on the same defaults stands for a restart. Most tests set customMigratedV1 before
 * makeStore, because creating a store otherwise tries the migration.
 */
#include "modes/CustomStore.h"

#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "modes/CustomMarksCodec.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace custom_store_test {

using nlohmann::json;

const std::string idA = "11111111-1111-4111-8111-111111111111";
const std::string idB = "22222222-2222-4222-8222-222222222222";
const std::string idC = "33333333-3333-4333-8333-333333333333";

// Wraps text as binary data, the form the store reads; the same text stored as a string counts as
// unreadable.
Value bytesOf(const std::string& text) { return Value(Value::Data{std::vector<std::uint8_t>(text.begin(), text.end())}); }

// Gives null JSON for a value that is not data, and a discarded value for text that does not
// parse, because exceptions are switched off. Neither is an array, so is_array catches both.
json storedJSON(const Value& v) {
    const Value::Data* d = v.asData();
    return d ? json::parse(d->bytes.begin(), d->bytes.end(), nullptr, false) : json();
}

// The store on an in-memory defaults with scripted processes, app ids, titles and window presence.
class CustomStoreTest : public ::testing::Test {
protected:
    SimRunLoop loop;
    SimDefaults defaults{loop};
    std::map<std::int32_t, std::string> apps{{10, "org.example.editor"}, {20, "org.example.chat"}};
    // Start tokens by pid. Changing one while the pid stays plays a process that ended and whose
    // number was given out again.
    std::map<std::int32_t, CustomStore::ProcessToken> starts{{10, {100, 1}}, {20, {200, 2}}};
    std::map<std::uint32_t, std::string> titles;
    std::map<std::uint32_t, Windows::Presence> presence;
    double now = 1000;
    int titleReads = 0;
    std::vector<std::string> log;

    // The lambdas look into the fixture's fields at each call, so changes made after the store
    // exists take effect, and the fixture must outlive the store. A missing map entry stands for
    // what the system cannot tell: no value, or an absent window.
    CustomStore::Readers readers() {
        CustomStore::Readers r;
        r.bundleID = [this](const WindowInfo& w) -> std::optional<std::string> {
            const auto it = apps.find(w.pid);
            return it == apps.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        r.windowTitle = [this](const WindowInfo& w) -> std::optional<std::string> {
            ++titleReads;
            const auto it = titles.find(w.id);
            return it == titles.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        r.processIdentity = [this](std::int32_t pid) -> std::optional<CustomStore::ProcessToken> {
            const auto it = starts.find(pid);
            return it == starts.end() ? std::nullopt : std::optional<CustomStore::ProcessToken>(it->second);
        };
        r.windowPresence = [this](std::uint32_t id) {
            const auto it = presence.find(id);
            return it == presence.end() ? Windows::Presence{Windows::Presence::Kind::absent, 0} : it->second;
        };
        r.now = [this] { return now; };
        return r;
    }
    std::unique_ptr<CustomStore> makeStore() {
        return std::make_unique<CustomStore>(defaults, readers(), [this](const std::string& line) { log.push_back(line); });
    }
    static WindowInfo window(std::uint32_t id, std::int32_t pid, const std::string& owner = "App") {
        return WindowInfo{id, pid, owner, {0, 0, 400, 300}, 0};
    }
    // Without a title the key is left out entirely, which is what makes the entry a whole-app
    // mark.
    static json entry(const std::string& id, const std::string& bundle, const std::string& action,
                      std::optional<std::string> title = std::nullopt) {
        json e = {{"id", id}, {"bundleID", bundle}, {"appName", bundle}, {"action", action}};
        if (title)
            e["title"] = *title;
        return e;
    }
};

// Stored values, damaged ones included: what loads, and what the next save writes back.
TEST_F(CustomStoreTest, StoredMarksLoadEachEntryOnItsOwnAndLoseNothingAtTheNextSave) {
    struct Case {
        const char* what;
        Value stored;
        std::vector<std::string> loadedIDs;
        std::size_t keptEntries; // unreadable entries written back after the marks
        bool keptAside;          // the whole value kept under the side key
    };
    // Both entries share idA; the first wins, and the second is dropped for good instead of being
    // kept as unreadable.
    const json dupID = json::array({entry(idA, "a", "keep"), entry(idA, "b", "vanish")});
    // Two whole-app marks of app a, then one with a title: idB repeats idA's app and goes, while
    // idC is a window mark and stays.
    const json twoWhole = json::array({entry(idA, "a", "keep"), entry(idB, "a", "vanish"), entry(idC, "a", "keep", "T")});
    const json emptyApp = json::array({entry(idA, "", "keep"), entry(idB, "b", "keep")});
    const json badAction = json::array({entry(idA, "a", "dim"), entry(idB, "b", "vanish")});
    json missingKey = json::array({entry(idA, "a", "keep"), entry(idB, "b", "keep")});
    missingKey[0].erase("appName");
    json extraKey = json::array({entry(idA, "a", "keep")});
    extraKey[0]["colour"] = "red";
    const json notObject = json::array({42, entry(idB, "b", "keep")});
    const json badID = json::array({entry("not-a-uuid", "a", "keep"), entry(idB, "b", "keep")});
    const std::vector<Case> cases = {
        {"first of a repeated id", bytesOf(dupID.dump()), {idA}, 0, false},
        {"first whole-app mark of an app; window marks stay", bytesOf(twoWhole.dump()), {idA, idC}, 0, false},
        {"an empty app is dropped", bytesOf(emptyApp.dump()), {idB}, 0, false},
        {"an unknown action costs only its entry", bytesOf(badAction.dump()), {idB}, 1, false},
        {"a missing key costs only its entry", bytesOf(missingKey.dump()), {idB}, 1, false},
        {"extra keys are ignored", bytesOf(extraKey.dump()), {idA}, 0, false},
        {"an entry that is no object", bytesOf(notObject.dump()), {idB}, 1, false},
        {"an id that is no UUID", bytesOf(badID.dump()), {idB}, 1, false},
        {"no JSON at all", bytesOf("{not json"), {}, 0, true},
        {"a JSON object, not an array", bytesOf(R"({"marks": []})"), {}, 0, true},
        {"a text, not data", Value("[]"), {}, 0, true},
        {"nothing stored", Value(), {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults.remove("customMarks");
        defaults.remove("customMarksUnreadable");
        defaults.set("customMigratedV1", Value(true));
        if (!c.stored.isMissing())
            defaults.set("customMarks", c.stored);
        auto store = makeStore();
        std::vector<std::string> ids;
        for (const CustomMark& m : store->marks())
            ids.push_back(m.id);
        EXPECT_EQ(ids, c.loadedIDs);
        EXPECT_EQ(defaults.value("customMarks"), c.stored) << "loading writes nothing";

        store->setRestDark(true);
        store->save();
        const json written = storedJSON(defaults.value("customMarks"));
        ASSERT_TRUE(written.is_array());
        // The unknown-action case loads one mark and keeps one entry, so 2 are written; the
        // repeated id loads one and keeps none, so 1 is.
        EXPECT_EQ(written.size(), c.loadedIDs.size() + c.keptEntries);
        if (c.keptEntries) {
            // In each case that keeps an entry, the damaged one is at index 0, yet it is written
            // last: 42, stored before idB, comes back after it.
            const json original = storedJSON(c.stored);
            EXPECT_EQ(written.back(), original[0]) << "the unreadable entry is written back unchanged";
        }
        // The side key gets the raw value itself, even when that is text and not data.
        EXPECT_EQ(defaults.value("customMarksUnreadable"), c.keptAside ? c.stored : Value());
    }
}

// The index counts from zero, so the second entry is mark 1. Window titles can be private and must
// stay out of the log.
TEST_F(CustomStoreTest, DamagedEntriesAreLoggedByIndexAndReasonNeverByTitle) {
    json stored = json::array({entry(idA, "a", "keep", "Secret plans"), entry(idB, "b", "dim", "Bank statement")});
    defaults.set("customMigratedV1", Value(true));
    defaults.set("customMarks", bytesOf(stored.dump()));
    auto store = makeStore();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "custom: mark 1 unreadable (unknown action); kept as stored");
    EXPECT_EQ(store->marks().size(), 1u);
}

// setMark saves by itself: the entry is read back with no call to save. The bundle comes from the
// reader for pid 20, the app name from the window's owner.
TEST_F(CustomStoreTest, WholeAppMarkSavesWithoutTitleKey) {
    defaults.set("customMigratedV1", Value(true));
    auto store = makeStore();
    ASSERT_TRUE(store->setMark(CustomAction::vanish, window(1, 20, "Chat"), false));
    const json written = storedJSON(defaults.value("customMarks"));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(written[0].contains("title"));
    EXPECT_EQ(written[0]["action"], "vanish");
    EXPECT_EQ(written[0]["bundleID"], "org.example.chat");
    EXPECT_EQ(written[0]["appName"], "Chat");
    auto again = makeStore();
    EXPECT_EQ(again->marks(), store->marks()) << "round trip";
}

TEST_F(CustomStoreTest, MigrationFromPinnedWindows) {
    struct Case {
        const char* what;
        std::optional<bool> focusMode;
        Value pinMemory;
        bool marksStored;
        std::size_t made; // none when the migration only sets its flag
        // Empty means the migration does no more than set its flag; zero means it ran and found
        // nothing to turn into marks, which still logs a line and turns on rest dark.
        std::optional<std::size_t> expectMade;
    };
    // The second repeats the first and the fourth names no app, so two marks come out: one for the
    // window titled One and one for the whole app.
    const Value::Array pins = {Value::Object{{"app", Value("org.a")}, {"title", Value("One")}},
                               Value::Object{{"app", Value("org.a")}, {"title", Value("One")}},
                               Value::Object{{"app", Value("org.a")}},
                               Value::Object{{"app", Value("")}}};
    const std::vector<Case> cases = {
        {"Custom not in use", false, Value(pins), false, 0, std::nullopt},
        {"marks already stored", true, Value(pins), true, 0, std::nullopt},
        {"no pinned windows", true, Value(), false, 0, 0u},
        {"pins: repeats and empty apps skipped", true, Value(pins), false, 0, 2u},
        {"pins of another shape count as none", true, Value("org.a"), false, 0, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This also removes the flag set by the case before; with it in place the migration would
        // not run again.
        for (const std::string& k : defaults.keys())
            defaults.remove(k);
        log.clear();
        if (c.focusMode)
            defaults.set("focusMode", Value(*c.focusMode));
        if (!c.pinMemory.isMissing())
            defaults.set("pinMemory", c.pinMemory);
        if (c.marksStored)
            defaults.set("customMarks", bytesOf("[]"));
        auto store = makeStore();
        // The flag is set whether or not marks are made, so a later start does not migrate again.
        EXPECT_EQ(defaults.value("customMigratedV1"), Value(true));
        if (!c.expectMade) {
            EXPECT_TRUE(log.empty());
            EXPECT_TRUE(defaults.value("customRestDark").isMissing());
            continue;
        }
        EXPECT_EQ(store->marks().size(), *c.expectMade);
        EXPECT_TRUE(store->restDark());
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "custom: migrated Wait setup with " + std::to_string(*c.expectMade) +
                              " Keep marks; unmarked windows go dark");
        for (const CustomMark& m : store->marks())
            EXPECT_EQ(m.action, CustomAction::keep);
    }
}

// A window mark finds its window by title and is then bound to that window and process, so later
// title changes do not matter. The binding holds only while the process's start token stays the
// same.
TEST_F(CustomStoreTest, AWindowMarkBindsByTitleKeepsItThroughATitleChangeAndNotThroughAReusedProcess) {
    defaults.set("customMigratedV1", Value(true));
    auto store = makeStore();
    const WindowInfo doc = window(5, 10, "Editor");
    const WindowInfo other = window(6, 10, "Editor");
    titles = {{5, "report.txt"}, {6, "notes.txt"}};
    // Marked through window 6 but stored for the whole app, so it also covers window 5 until that
    // gets a mark of its own.
    ASSERT_TRUE(store->setMark(CustomAction::keep, window(6, 10, "Editor"), false)); // whole app: keep
    ASSERT_TRUE(store->setMark(CustomAction::vanish, doc, true));
    EXPECT_EQ(store->marks().size(), 2u);
    EXPECT_EQ(store->actionsFor({doc, other}),
              (std::map<std::uint32_t, CustomAction>{{5, CustomAction::vanish}, {6, CustomAction::keep}}))
        << "the window mark wins over its app's mark";

    titles[5] = "report (edited).txt";
    now += 10;
    EXPECT_EQ(store->actionsFor({doc, other}).at(5), CustomAction::vanish) << "bound: the title no longer matters";
    // Window 6 needs no read either: the only window mark is taken by window 5, so a title could
    // match nothing.
    const int reads = titleReads;
    store->actionsFor({doc, other});
    EXPECT_EQ(titleReads, reads) << "a bound window needs no title read";

    starts[10] = {300, 3}; // the process ended; a new one got the same pid and window number
    titles[5] = "report.txt";
    // With the title unreadable, the window of the new process cannot be matched afresh, which
    // leaves only the whole-app mark.
    titles.erase(5);
    EXPECT_EQ(store->actionsFor({doc, other}).at(5), CustomAction::keep) << "falls back to the whole-app mark";

    starts.erase(20);
    EXPECT_TRUE(store->actionsFor({window(7, 20)}).empty()) << "no start time: no mark, whole-app or not";
}

TEST_F(CustomStoreTest, SameTitleTwoWindowsAndRefusals) {
    defaults.set("customMigratedV1", Value(true));
    auto store = makeStore();
    const WindowInfo first = window(1, 10, "Editor");
    const WindowInfo second = window(2, 10, "Editor");
    titles = {{1, "Untitled"}, {2, "Untitled"}};
    ASSERT_TRUE(store->setMark(CustomAction::vanish, first, true));
    // Both titles match, but a window mark belongs to one window, and that is the one it was set
    // on.
    EXPECT_EQ(store->actionsFor({first, second}), (std::map<std::uint32_t, CustomAction>{{1, CustomAction::vanish}}));
    // The first mark is bound to another window, so this adds a mark instead of changing that one.
    ASSERT_TRUE(store->setMark(CustomAction::keep, second, true));
    EXPECT_EQ(store->marks().size(), 2u) << "a second window mark with the same title";
    EXPECT_EQ(store->actionsFor({first, second}),
              (std::map<std::uint32_t, CustomAction>{{1, CustomAction::vanish}, {2, CustomAction::keep}}));

    const auto marksBefore = store->marks();
    // An empty title cannot identify a window, so the window-only mark fails. Pid 99 has no
    // bundle, so for it even a whole-app mark fails.
    titles[3] = "";
    EXPECT_FALSE(store->setMark(CustomAction::keep, window(3, 10), true));
    EXPECT_EQ(store->lastError(), CustomStore::titleUnavailable);
    EXPECT_FALSE(store->setMark(CustomAction::keep, window(4, 99), false));
    EXPECT_EQ(store->lastError(), CustomStore::appUnidentified);
    EXPECT_EQ(store->marks(), marksBefore) << "a refused change leaves the marks";
    EXPECT_TRUE(store->setMark(CustomAction::keep, window(3, 10), false)) << "the whole app works";
    EXPECT_FALSE(store->lastError());
}

// The editor's marks stand at places 1, 2 and 3. The choice leaves a single one at place 1, where
// idA's was, but with the id of the earlier whole-app mark, idB, and the app name taken anew from
// the window.
TEST_F(CustomStoreTest, WholeAppChoiceReplacesEveryMarkOfTheAppAtItsFirstPlace) {
    defaults.set("customMigratedV1", Value(true));
    const json stored = json::array({entry(idC, "org.example.chat", "keep"), entry(idA, "org.example.editor", "keep", "A"),
                                     entry(idB, "org.example.editor", "vanish"),
                                     entry("44444444-4444-4444-8444-444444444444", "org.example.editor", "keep", "B")});
    defaults.set("customMarks", bytesOf(stored.dump()));
    auto store = makeStore();
    ASSERT_TRUE(store->setMark(CustomAction::keep, window(1, 10, "Editor"), false));
    ASSERT_EQ(store->marks().size(), 2u);
    EXPECT_EQ(store->marks()[1], (CustomMark{idB, "org.example.editor", "Editor", std::nullopt, CustomAction::keep}));

    ASSERT_TRUE(store->setMark(std::nullopt, window(2, 20), false));
    EXPECT_EQ(store->marks().size(), 1u);
    EXPECT_TRUE(store->setMark(std::nullopt, window(2, 20), false)) << "clearing nothing is fine";

    store->setAction("55555555-5555-4555-8555-555555555555", CustomAction::vanish);
    EXPECT_EQ(store->marks()[0].action, CustomAction::keep) << "an unknown id changes nothing";
}

TEST_F(CustomStoreTest, RestoreAppPutsMarksBackAtTheirPlacesAndRebinds) {
    defaults.set("customMigratedV1", Value(true));
    auto store = makeStore();
    titles = {{1, "Doc"}};
    ASSERT_TRUE(store->setMark(CustomAction::keep, window(9, 20, "Chat"), false));
    ASSERT_TRUE(store->setMark(CustomAction::vanish, window(1, 10), true));
    // A copy with the chat's mark first and the editor's window mark second; that order is part of
    // what must come back.
    const auto snapshot = store->marks();
    ASSERT_TRUE(store->setMark(CustomAction::keep, window(1, 10), false)); // whole app replaces the window mark
    // Windows are absent by default here, so this lets restoreApp find window 1 still there under
    // pid 10 and bind the mark to it again.
    presence[1] = {Windows::Presence::Kind::present, 10};
    store->restoreApp("org.example.editor", snapshot);
    EXPECT_EQ(store->marks(), snapshot);
    // With the title gone a match by title is impossible, so the Vanish below can come only from
    // the binding.
    titles.erase(1);
    EXPECT_EQ(store->actionsFor({window(1, 10)}).at(1), CustomAction::vanish) << "bound again without a title read";
}

} // namespace
} // anonymous namespace
} // namespace nokto
