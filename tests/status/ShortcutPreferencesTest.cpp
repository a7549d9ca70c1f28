/*
 * Checks the global shortcuts from the bottom up: which chords are allowed and how they are
 * written, how one hot key is grabbed and released, how the store loads, assigns, saves and
 * records chords, and finally what the launched program does on each press. A store reads its
 * saved choices when constructed and grabs keys when install hands it the three actions. The
 * simulated input plays the desktop: tests press keys on it, occupy chords to force a refusal, and
 * change the layout. Saved choices are JSON text held as bytes under one defaults key.
 */
#include "StatusItemFixture.h"

#include "lighting/PinStore.h"
#include "status/HotKey.h"
#include "status/ShortcutPreferences.h"

#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace shortcut_preferences_test {

constexpr std::uint32_t cmd = ChordModifier::command;
constexpr std::uint32_t opt = ChordModifier::option;
constexpr std::uint32_t ctl = ChordModifier::control;
constexpr std::uint32_t sft = ChordModifier::shift;
// This is the encoding that chords use and that is saved: command 256, option 2048 and control
// 4096 add up to the 6400 seen in the JSON below.
constexpr std::uint32_t hyper = ctl | opt | cmd; // Ctrl+Alt+Super
// The same three modifiers in the other encoding, the one the simulated input takes in pressKey
// and occupyHotKey. The two must not be mixed.
constexpr std::uint32_t heldHyper = modifierControl | modifierOption | modifierCommand;

// The store expects a data value, not a string, so the text is wrapped as raw bytes.
Value storedData(const std::string& text) { return Value(Value::Data{std::vector<std::uint8_t>(text.begin(), text.end())}); }

// Gives JSON null when nothing is stored as data. The last argument of parse turns exceptions off,
// so malformed text yields a discarded value instead of ending the test with a throw.
nlohmann::json storedJSON(const Defaults& defaults) {
    const Value stored = defaults.value("nokto.customShortcuts.v1");
    const Value::Data* data = stored.asData();
    if (!data)
        return nullptr;
    return nlohmann::json::parse(data->bytes.begin(), data->bytes.end(), nullptr, false);
}

TEST(ShortcutChordTest, ValidationRefusesReservedEscapeAndShiftOnly) {
    const std::string unsupported = "That key combination is not supported.";
    const std::string needsModifier = "Include Ctrl, Alt or Super.";
    const std::string escape = "Choose a key other than Escape or a modifier.";
    const std::string reserved = "That combination is reserved for the desktop or common app commands. Choose another.";
    struct Case {
        const char* name;
        int keyCode;
        std::uint32_t modifiers;
        std::optional<std::string> error;
    };
    // The rows also fix which message wins. Super+Escape is told about Escape, not about reserved
    // chords, and a Caps Lock bit makes even the otherwise free Ctrl+Alt+Super+K unsupported.
    // Adding a modifier can free a chord: Super+K and Ctrl+Alt+K are reserved, Ctrl+Super+K is
    // not.
    const std::vector<Case> cases{
        {"Super+K", 40, cmd, reserved},
        {"Shift+Super+K", 40, sft | cmd, reserved},
        {"Ctrl+Alt+K", 40, ctl | opt, reserved},
        {"Ctrl+Space", 49, ctl, reserved},
        {"Ctrl+Alt+Super+8", 28, hyper, reserved},
        {"Ctrl+Super+Q", 12, ctl | cmd, reserved},
        {"Alt+K", 40, opt, std::nullopt},
        {"Ctrl+Alt+Super+K", 40, hyper, std::nullopt},
        {"Ctrl+Super+K", 40, ctl | cmd, std::nullopt},
        {"Shift+K", 40, sft, needsModifier},
        {"K alone", 40, 0, needsModifier},
        {"Super+Escape", 53, cmd, escape},
        {"Alt+Escape", 53, opt, escape},
        {"Ctrl+Shift key", 56, ctl, escape},
        {"Ctrl+mute", 74, ctl, escape},
        {"key 128", 128, hyper, unsupported},
        {"Caps Lock bit", 40, hyper | ChordModifier::capsLock, unsupported},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ShortcutChord::validationError(k.keyCode, k.modifiers, "en"), k.error) << k.name;
    // Only the language differs from the Shift+K row above; the rule is the same.
    EXPECT_EQ(ShortcutChord::validationError(40, sft, "es"), "Incluye Ctrl, Alt o Super.");
}

TEST(ShortcutChordTest, DisplayWritesModifierWordsAndTheLayoutsKeyName) {
    SimRunLoop clock;
    SimInput input(clock);
    EXPECT_EQ(ShortcutChord::displayString(35, hyper, input, "en"), "Ctrl+Alt+Super+P");
    EXPECT_EQ(ShortcutChord::displayString(35, hyper, input, "es"), "Ctrl+Alt+Super+P");
    // The words come in a fixed order, Ctrl, Alt, Shift, Super, whatever order the bits were
    // combined in. Language changes Shift and Space but leaves Ctrl, Alt and Super as they are.
    EXPECT_EQ(ShortcutChord::displayString(49, ctl | opt | sft | cmd, input, "es"), "Ctrl+Alt+Mayús+Super+Espacio");
    EXPECT_EQ(ShortcutChord::displayString(49, ctl | opt | sft | cmd, input, "en"), "Ctrl+Alt+Shift+Super+Space");
    EXPECT_EQ(ShortcutChord::keyName(122, input, "en"), "F1");
    EXPECT_EQ(ShortcutChord::keyName(123, input, "en"), "←");
    // Code 200 lies outside the key space and has no number worth showing, unlike code 10 below,
    // which is a real key without a character.
    EXPECT_EQ(ShortcutChord::keyName(200, input, "en"), "?");
    EXPECT_EQ(ShortcutChord::keyName(10, input, "en"), "Key 10"); // no character on this layout
    input.setKeyCharacter(16, " ");
    EXPECT_EQ(ShortcutChord::keyName(16, input, "en"), "Key 16"); // white space is not a name
    input.setKeyCharacter(41, "ñ");
    // Upper case has to work beyond ASCII, since the layout may give any letter.
    EXPECT_EQ(ShortcutChord::keyName(41, input, "en"), "Ñ");
}

TEST(HotKeyTest, AKeyOutsideTheKeySpaceGrabsNothing) {
    SimRunLoop clock;
    SimInput input(clock);
    int fired = 0;
    // Valid key codes end at 127, so 128 is the first one refused.
    HotKey outside(input, 128, hyper, 1001, [&] { ++fired; });
    EXPECT_EQ(outside.status(), HotKey::paramError);
    EXPECT_FALSE(outside.isRegistered());
    // The key code 35 is fine here; it is the modifier value of -1 that is refused.
    HotKey negative(input, 35, -1, 1002, [&] { ++fired; });
    EXPECT_EQ(negative.status(), HotKey::paramError);
    EXPECT_EQ(input.hotKeyCount(), 0u);
    {
        // The hot keys live in this inner block so that their destructors run before the last
        // count.
        HotKey pin(input, 35, hyper, 1003, [&] { ++fired; });
        HotKey other(input, 3, hyper, 1004, [] {});
        ASSERT_TRUE(pin.isRegistered());
        input.pressKey(35, heldHyper);
        // The two refused hot keys share this counter, so 1 also shows that neither of them fired.
        EXPECT_EQ(fired, 1); // only its own action
        // Stands for a chord held by someone else. It is not part of hotKeyCount, which is back at
        // 0 after the block.
        input.occupyHotKey(31, heldHyper);
        HotKey taken(input, 31, hyper, 1005, [] {});
        EXPECT_EQ(taken.status(), SimInput::occupiedStatus);
        EXPECT_FALSE(taken.isRegistered());
    }
    EXPECT_EQ(input.hotKeyCount(), 0u); // released: the chords are free again
}

class ShortcutStoreTest : public ::testing::Test {
protected:
    // The clock is declared first because input and defaults are built on it, and members are
    // destroyed in reverse order.
    SimRunLoop clock;
    SimInput input{clock};
    SimDefaults defaults{clock};
    std::vector<std::string> ran;

    // Builds a store the way most tests need it: choices loaded, keys grabbed, and each action
    // writing its name into ran. The actions capture the fixture, so ran shows both which ones ran
    // and in what order.
    std::unique_ptr<ShortcutPreferences> make() {
        auto store = std::make_unique<ShortcutPreferences>(defaults, input, ShortcutPreferences::hotKeyRegistrar(input));
        store->install([this] { ran.push_back("pin"); }, [this] { ran.push_back("workFocus"); },
                       [this] { ran.push_back("quickPanel"); });
        return store;
    }
    // The texts come in the order of allShortcutActions: pin, Work Focus, quick panel. The
    // expected lists in the tests rely on that.
    std::vector<std::string> shown(const ShortcutPreferences& store) {
        std::vector<std::string> out;
        for (ShortcutAction a : allShortcutActions)
            out.push_back(store.displayText(a));
        return out;
    }
};

TEST_F(ShortcutStoreTest, StoredChoicesLoadWithTheirFallbacks) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::vector<std::string> shown;
    };
    // Key 35 with all three modifiers is Ctrl+Alt+Super+P, the default chord of pin.
    const std::string P = R"({"keyCode": 35, "modifiers": 6400})";
    // Actions are settled in order, and an earlier one keeps a disputed chord. In the fourth row
    // pin takes O, so the quick panel loses its stored O, falls back to its default, which is also
    // O, and ends Off. A chord that is reserved falls back to the action's default, but a value of
    // the wrong type discards the whole record: in the last row even pin's valid "enabled": false
    // is ignored.
    const std::vector<Case> cases{
        {"absent", std::nullopt, {"Ctrl+Alt+Super+P", "Ctrl+Alt+Super+F", "Ctrl+Alt+Super+O"}},
        {"pin off, workFocus takes its chord",
         R"({"pin": {"enabled": false}, "workFocus": {"enabled": true, "chord": )" + P + "}}",
         {"Off", "Ctrl+Alt+Super+P", "Ctrl+Alt+Super+O"}},
        {"pin on with the same chord first",
         R"({"pin": {"enabled": true}, "workFocus": {"enabled": true, "chord": )" + P + "}}",
         {"Ctrl+Alt+Super+P", "Ctrl+Alt+Super+F", "Ctrl+Alt+Super+O"}},
        {"later duplicate whose default is taken",
         R"({"pin": {"enabled": true, "chord": {"keyCode": 31, "modifiers": 6400}},
             "quickPanel": {"enabled": true, "chord": {"keyCode": 31, "modifiers": 6400}}})",
         {"Ctrl+Alt+Super+O", "Ctrl+Alt+Super+F", "Off"}},
        {"invalid stored chord", R"({"workFocus": {"enabled": true, "chord": {"keyCode": 40, "modifiers": 256}}})",
         {"Ctrl+Alt+Super+P", "Ctrl+Alt+Super+F", "Ctrl+Alt+Super+O"}},
        {"not JSON", "{pin", {"Ctrl+Alt+Super+P", "Ctrl+Alt+Super+F", "Ctrl+Alt+Super+O"}},
        {"wrong types", R"({"pin": {"enabled": "no"}})", {"Ctrl+Alt+Super+P", "Ctrl+Alt+Super+F", "Ctrl+Alt+Super+O"}},
        {"chord of text", R"({"pin": {"enabled": false}, "workFocus": {"enabled": true, "chord": "P"}})",
         {"Ctrl+Alt+Super+P", "Ctrl+Alt+Super+F", "Ctrl+Alt+Super+O"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.stored)
            defaults.set("nokto.customShortcuts.v1", storedData(*k.stored));
        else
            defaults.remove("nokto.customShortcuts.v1");
        const Value before = defaults.value("nokto.customShortcuts.v1");
        // The store lives for one pass only, so its hot keys are given back before the next one
        // grabs its own.
        auto store = make();
        EXPECT_EQ(shown(*store), k.shown);
        EXPECT_EQ(defaults.value("nokto.customShortcuts.v1"), before); // loading and installing never write
    }
}

TEST_F(ShortcutStoreTest, AssigningKeepsThePreviousChordOnAnyRefusal) {
    auto store = make();
    ASSERT_TRUE(store->isRegistered(ShortcutAction::pin));
    // Remembered so that the end of the test can count how many registrations were tried.
    const std::uint32_t generation = store->generation();

    // Taken by another action.
    EXPECT_EQ(store->setChord(ShortcutChord{3, hyper}, ShortcutAction::pin),
              "That shortcut is already assigned to another Nokto action.");
    // Key 3 is the default of Work Focus, so this is refused inside the store, before any
    // registration is tried and without using up an id.
    EXPECT_EQ(store->chord(ShortcutAction::pin), (ShortcutChord{35, hyper}));
    EXPECT_TRUE(defaults.value("nokto.customShortcuts.v1").isMissing());

    // Refused by the desktop's grab: its status reaches the text; the old chord stays live.
    input.occupyHotKey(40, heldHyper);
    EXPECT_EQ(store->setChord(ShortcutChord{40, hyper}, ShortcutAction::pin),
              "The desktop could not register this shortcut (status 10). It may already be in use. Choose another "
              "combination. Your previous assignment is unchanged.");
    // The same attempt is made a second time here, which uses another id. Both sides give the same
    // text, so it does not matter which is evaluated first.
    EXPECT_EQ(store->error(ShortcutAction::pin), store->setChord(ShortcutChord{40, hyper}, ShortcutAction::pin));
    EXPECT_EQ(store->chord(ShortcutAction::pin), (ShortcutChord{35, hyper}));
    // The press goes through the simulated desktop, so it proves that the old key is still grabbed
    // and not merely still displayed.
    input.pressKey(35, heldHyper);
    EXPECT_EQ(ran, (std::vector<std::string>{"pin"}));

    // The chord the action has: accepted without saving, and the stale error goes.
    EXPECT_EQ(store->setChord(ShortcutChord{35, hyper}, ShortcutAction::pin), std::nullopt);
    EXPECT_FALSE(store->error(ShortcutAction::pin));
    EXPECT_TRUE(defaults.value("nokto.customShortcuts.v1").isMissing());

    // A new chord: saved, the old key released.
    EXPECT_EQ(store->setChord(ShortcutChord{40, opt}, ShortcutAction::pin), std::nullopt);
    input.pressKey(35, heldHyper);
    input.pressKey(40, modifierOption);
    // Two keys were pressed but only one entry was added: the old chord is silent and the new one
    // runs the action.
    EXPECT_EQ(ran, (std::vector<std::string>{"pin", "pin"}));
    EXPECT_EQ(storedJSON(defaults)["pin"], nlohmann::json::parse(R"({"enabled": true, "chord": {"keyCode": 40, "modifiers": 2048}})"));

    // Off, then Reset.
    const int revision = store->revision();
    EXPECT_EQ(store->setChord(std::nullopt, ShortcutAction::pin), std::nullopt);
    EXPECT_GT(store->revision(), revision);
    EXPECT_EQ(store->displayText(ShortcutAction::pin), "Off");
    // An action that is off is saved without a chord, so turning it off does not remember the
    // former one.
    EXPECT_EQ(storedJSON(defaults)["pin"], nlohmann::json::parse(R"({"enabled": false})"));
    // Work Focus was never changed in this test, yet its default is written too: a save covers the
    // other actions as well.
    EXPECT_EQ(storedJSON(defaults)["workFocus"]["chord"]["keyCode"], 3);
    // Reset is nothing special to the store, just an assignment of the default chord.
    EXPECT_EQ(store->setChord(defaultShortcutChord(ShortcutAction::pin), ShortcutAction::pin), std::nullopt);
    EXPECT_TRUE(store->isRegistered(ShortcutAction::pin));
    EXPECT_EQ(store->generation(), generation + 4); // one id for every registration tried: two refused, two kept
    // Every saved choice loads back the same.
    auto reloaded = std::make_unique<ShortcutPreferences>(defaults, input, ShortcutPreferences::hotKeyRegistrar(input));
    // The second store is never installed, so this compares the loaded choices without grabbing
    // the same keys twice.
    EXPECT_EQ(shown(*reloaded), shown(*store));
}

TEST_F(ShortcutStoreTest, IdsWrapTo1000AndARefusalAtInstallIsReported) {
    // Takes the default chord of Work Focus before any store asks for it, so its registration at
    // install must fail.
    input.occupyHotKey(3, heldHyper);
    auto store = std::make_unique<ShortcutPreferences>(defaults, input, ShortcutPreferences::hotKeyRegistrar(input));
    store->setGeneration(UINT32_MAX);
    std::vector<std::uint32_t> ids;
    // A registrar that notes each id and then makes a real hot key, so the refusal still comes
    // from the simulated desktop.
    auto recorded = std::make_unique<ShortcutPreferences>(
        defaults, input, [&](const ShortcutChord& chord, std::uint32_t id, std::function<void()> press) {
            ids.push_back(id);
            return std::make_unique<HotKey>(input, chord.keyCode, chord.modifiers, id, std::move(press));
        });
    recorded->setGeneration(UINT32_MAX - 1);
    recorded->install([] {}, [] {}, [] {});
    // Each registration uses the next number after the stored one. From UINT32_MAX - 1 that is
    // UINT32_MAX, and the next restarts at 1000 instead of 0. The refused Work Focus still uses up
    // 1000, so the quick panel gets 1001.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{UINT32_MAX, 1000, 1001}));
    EXPECT_TRUE(recorded->chord(ShortcutAction::workFocus)); // the chord stays chosen
    EXPECT_FALSE(recorded->isRegistered(ShortcutAction::workFocus));
    // Unlike a refusal from setChord, this text says nothing of a previous assignment, because at
    // install there is none to fall back on.
    EXPECT_EQ(recorded->error(ShortcutAction::workFocus),
              "The desktop could not register this shortcut (status 10). It may already be in use. Choose another "
              "combination.");
    recorded->clearError(ShortcutAction::workFocus); // kept: the chord is still not registered
    EXPECT_TRUE(recorded->error(ShortcutAction::workFocus));
}

TEST_F(ShortcutStoreTest, ALayoutChangeRenamesTheKeysAndKeepsTheChords) {
    auto store = make();
    ASSERT_EQ(store->setChord(ShortcutChord{16, hyper}, ShortcutAction::pin), std::nullopt);
    EXPECT_EQ(store->displayText(ShortcutAction::pin), "Ctrl+Alt+Super+Y");
    int heard = 0;
    // Registered after the assignment above, so heard counts only the layout change.
    store->onChange([&] { ++heard; });
    input.setKeyCharacter(16, "z");
    // Setting the character only prepares the new layout; this call announces it, and the store
    // then tells its listeners once.
    input.changeKeyboardLayout();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(store->displayText(ShortcutAction::pin), "Ctrl+Alt+Super+Z");
    // A chord is a key position, not a letter: code 16 stays while its name goes from Y to Z.
    EXPECT_EQ(store->chord(ShortcutAction::pin), (ShortcutChord{16, hyper}));
}

TEST_F(ShortcutStoreTest, ARecordingTakesPressesOfOurOwnChordsFirst) {
    auto store = make();
    std::vector<ShortcutChord> recorded;
    const auto first = store->makeRecordingOwner();
    const auto second = store->makeRecordingOwner();
    // The hook sees a press of a registered chord before the action does. Returning true uses the
    // press up; returning false passes it on to the action.
    store->beginRecording(first, [&](const ShortcutChord& chord) {
        recorded.push_back(chord);
        return true;
    });
    input.pressKey(3, heldHyper);
    EXPECT_TRUE(ran.empty()); // Work Focus did not run
    EXPECT_EQ(recorded, (std::vector<ShortcutChord>{{3, hyper}}));
    // Beginning with a new owner replaces the first hook at once, with no need to end the first
    // recording.
    store->beginRecording(second, [](const ShortcutChord&) { return false; }); // declines: the action runs
    store->endRecording(first); // a late end from the first recorder leaves the second's hook
    EXPECT_EQ(store->recordingOwner(), second);
    input.pressKey(3, heldHyper);
    EXPECT_EQ(ran, (std::vector<std::string>{"workFocus"}));
    store->endRecording(second);
    EXPECT_FALSE(store->recordingOwner());
}

class ShortcutProgramTest : public StatusItemFixture {
protected:
    void SetUp() override {
        StatusItemFixture::SetUp();
        launch();
        // Drops the lines written during launch, so that log checks see only what the test caused.
        clearLog();
    }
};

TEST_F(ShortcutProgramTest, TheProgramsShortcutsRunTheirActions) {
    EXPECT_EQ(desk.input().hotKeyCount(), 3u);
    SimWindowSpec spec;
    spec.pid = 77;
    spec.owner = "Editor";
    spec.bounds = {100, 100, 300, 200};
    const std::uint32_t window = desk.addWindow(spec);
    // Pinning acts on a window of the last front app, so the test names the editor as that app.
    c().status.lastFrontApp = 77;
    desk.input().pressKey(35, heldHyper);
    EXPECT_EQ(c().keep.pins->ids(), (std::set<std::uint32_t>{window}));
    loop().advanceBy(0.01);
    EXPECT_TRUE(logged("pinned Editor window " + std::to_string(window)));
    EXPECT_EQ(tray().toolTip(), "Nokto · 1 pinned");

    desk.input().pressKey(31, heldHyper);
    desk.input().pressKey(31, heldHyper);
    // The shortcut toggles the panel: the first press opens it at the tray item, the second closes
    // it.
    EXPECT_EQ(quickPanel.events, (std::vector<std::string>{"anchored", "close"}));

    desk.input().pressKey(3, heldHyper);
    loop().advanceBy(1.0);
    EXPECT_TRUE(c().blackout.workFocus.on);
    desk.input().pressKey(3, heldHyper);
    loop().advanceBy(1.0);
    EXPECT_FALSE(c().blackout.workFocus.on);

    // The menu shows the chosen chords, and a change at once.
    ASSERT_EQ(item().shortcuts().setChord(std::nullopt, ShortcutAction::workFocus), std::nullopt);
    tray().click(StatusClickButton::right);
    // Work Focus has lost its chord but not its menu item, which now shows Off in place of the
    // keys.
    EXPECT_TRUE(find(tray().openedMenu(), "Start Work Focus (Off)"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
