/*
 * Drives the whole composed program on a simulated desktop and checks how its window picker
 * selects, marks, undoes, draws and closes. SetUp fills in settings and apps, composes and
 * launches the program, then adds three windows; tests open the picker from there and mostly steer
 * it with keys. Results are read from the picker's state, the store's marks, the pixels of the
 * simulated screen and the log. Time is simulated too, so tests advance the run loop before they
 * read anything that settles later.
 */
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "modes/ProgramModes.h"
#include "settings/ProgramAppWindows.h"
#include "status/StatusPopoverAction.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <functional>

namespace nokto {
namespace {
namespace custom_picker_test {

// The Custom picker in the launched program on the simulated desktop, opened by choosing Custom mode.
class CustomPickerTest : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1200, 800}, "Main", "uuid-main");
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    CustomPickerWindow* picker = nullptr;
    CustomStore* store = nullptr;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    static constexpr Color green{0.1, 0.8, 0.2, 1};
    WindowInfo editor, chat, notes;
    int beeps = 0;

    void SetUp() override {
        // The log and the settings come before composeProgram, so the program meets them from its
        // first step; some tests count log lines, and the migration flag keeps old settings from
        // being turned into marks.
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.defaults().set("customMigratedV1", Value(true));
        desk.addApp({71, "org.example.editor", "Editor", "/usr/bin/editor", 1.7e9, ActivationPolicy::regular});
        desk.addApp({72, "org.example.chat", "Chat", "/usr/bin/chat", 1.7e9 + 1, ActivationPolicy::regular});
        desk.addApp({73, "org.example.notes", "Notes", "/usr/bin/notes", 1.7e9 + 2, ActivationPolicy::regular});
        program = composeProgram(desk.platform());
        controller = &program->controller();
        auto* windows = dynamic_cast<ProgramAppWindows*>(&controller->appWindows());
        ASSERT_NE(windows, nullptr) << "the program's own windows provider";
        picker = &windows->customPicker();
        store = &dynamic_cast<ProgramModes&>(controller->modes()).customStore();
        program->launch();
        picker->beep = [this] { ++beeps; };
        // Added from back to front, since a new window lands on top: the picker then lists Editor,
        // Chat, Notes. The rectangles do not overlap, so a point such as (300, 300) or (900, 300)
        // tests a single window.
        notes = addWindow({700, 450, 400, 300}, green, 73, "Notes", "");
        chat = addWindow({650, 50, 450, 350}, red, 72, "Chat", "general");
        editor = addWindow({50, 100, 500, 400}, blue, 71, "Editor", "draft.txt"); // front-most
    }
    void TearDown() override {
        // The program goes first, while the desktop it was composed on still exists and the log
        // still points at this test's folder.
        program.reset();
        LogFile::configure("");
    }
    WindowInfo addWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner,
                         const std::string& title) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.title = title;
        // Tests give rectangles with y counted upwards from the bottom; the desktop counts it from
        // the top of a screen 800 high. Chat's y of 50 with height 350 becomes 800 - 50 - 350 =
        // 400.
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, 0};
    }
    // The first opening chooses Custom mode, which opens the picker; later ones open it again directly.
    void openPicker() {
        if (controller->blackout.customRunning)
            controller->appWindows().presentCustomPicker();
        else
            controller->changeMode(VelmMode::custom);
        // Gives the opening time to finish. The assertion after it ends only this helper, not the
        // test that called it.
        desk.runLoop().advanceBy(0.6);
        ASSERT_TRUE(picker->isShown());
    }
    bool key(std::uint16_t code, std::uint32_t modifiers = 0) { return picker->handleKey(code, modifiers); }
    // Throws for a window that is not offered, which fails the test instead of handing back a
    // wrong item.
    const CustomPickerItem& itemOf(const WindowInfo& w) {
        for (const CustomPickerItem& i : picker->items())
            if (i.window.id == w.id)
                return i;
        throw std::runtime_error("not offered");
    }
    // Key codes, not characters: in these tests 9 marks Vanish, 32 undoes and 1 switches between
    // the whole app and the window only.
    static constexpr std::uint16_t V = 9, U = 32, S = 1;
};

// The list is Editor, Chat, Notes with index 0 selected: Shift-Tab steps from 0 to 2, and Tab from
// 2 back to 0.
TEST_F(CustomPickerTest, SelectionStartsAtTheFrontAndTabWraps) {
    openPicker();
    ASSERT_EQ(picker->items().size(), 3u) << "our own panels are never offered";
    EXPECT_EQ(picker->selectedID(), editor.id);
    EXPECT_TRUE(key(KeyCode::tab, modifierShift));
    EXPECT_EQ(picker->selectedID(), notes.id) << "Shift-Tab from the first selects the last";
    EXPECT_TRUE(key(KeyCode::tab));
    EXPECT_EQ(picker->selectedID(), editor.id) << "Tab on the last wraps to the first";
    EXPECT_EQ(picker->status(), "Editor, draft.txt · K: Keep · V: Vanish · U: Undo");

    // The selected window is the one that closes, so the picker must choose another, and K must
    // then act on Chat.
    desk.windows().closeWindow(editor.id);
    desk.runLoop().advanceBy(0.6);
    EXPECT_EQ(picker->selectedID(), chat.id) << "the selected window went: the front-most is selected";
    EXPECT_TRUE(key(KeyCode::k));
    EXPECT_EQ(picker->actions().at(chat.id), CustomAction::keep);
}

// The desktop's own parts and ours are never something to keep or vanish: a dock, a bar that reserves the top
// edge, a tray host that gives itself no dock type, and a window of this program.
TEST_F(CustomPickerTest, DocksBarsTrayHostsAndOurOwnWindowsAreNeverOffered) {
    struct Part {
        const char* what;
        pid_t pid;
        const char* owner;
        WindowRect bounds;
        int layer;
    };
    // The last two sit on the normal layer, so the layer alone cannot rule them out.
    const Part parts[] = {
        {"a dock", 81, "Plank", {300, 700, 600, 100}, WindowLayers::dock},
        {"a top bar", 82, "Polybar", {0, 0, 1200, 30}, 24},
        {"a tray host", 83, "Trayer", {1000, 0, 200, 100}, WindowLayers::normal},
        {"our own window", desk.workspace().ownPid(), "Nokto", {200, 200, 400, 300}, WindowLayers::normal},
    };
    for (const Part& part : parts) {
        SimWindowSpec spec;
        spec.pid = part.pid;
        spec.owner = part.owner;
        spec.title = part.what;
        spec.bounds = part.bounds;
        spec.layer = part.layer;
        desk.addWindow(spec);
    }
    openPicker();
    std::vector<std::uint32_t> offered;
    for (const CustomPickerItem& item : picker->items())
        offered.push_back(item.window.id);
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{editor.id, chat.id, notes.id}));
}

// Chat goes from no mark to Keep to Vanish. The second V adds no undo step, so the first U gives
// Keep, the second gives no mark and the third has nothing left to undo.
TEST_F(CustomPickerTest, ChoicesAndTheirUndo) {
    openPicker();
    EXPECT_TRUE(key(KeyCode::tab)); // Chat
    EXPECT_TRUE(key(KeyCode::k));
    EXPECT_EQ(picker->status(), "Kept Chat · Whole app");
    EXPECT_TRUE(key(V));
    EXPECT_TRUE(key(V)); // changes nothing: no second step
    EXPECT_EQ(picker->actions().at(chat.id), CustomAction::vanish);
    EXPECT_TRUE(key(U));
    EXPECT_EQ(picker->status(), "Restored previous choice for Chat");
    EXPECT_EQ(picker->actions().at(chat.id), CustomAction::keep);
    EXPECT_TRUE(key(U));
    EXPECT_EQ(picker->status(), "Restored previous choice for Chat");
    EXPECT_FALSE(picker->actions().count(chat.id)) << "back to no mark";
    EXPECT_TRUE(key(U));
    EXPECT_EQ(picker->status(), "Restored previous choice for Chat") << "no mark: nothing happens";
    EXPECT_TRUE(store->marks().empty());
}

// The picker has no earlier choice of its own to go back to here, so U takes the mark away and the
// status says Removed, not Restored.
TEST_F(CustomPickerTest, UndoOfAMarkMadeBeforeOpeningRemovesIt) {
    ASSERT_TRUE(store->setMark(CustomAction::vanish, editor, false));
    openPicker();
    EXPECT_TRUE(key(U));
    EXPECT_EQ(picker->status(), "Removed choice for Editor");
    EXPECT_TRUE(store->marks().empty());
}

// A window-only mark needs a title, and Notes has none, so the store refuses it and the picker
// shows the store's own text.
TEST_F(CustomPickerTest, RefusedChoicesShowTheStoresTextWithABeep) {
    openPicker();
    EXPECT_TRUE(key(S));
    EXPECT_TRUE(picker->windowOnly());
    EXPECT_TRUE(key(KeyCode::tab, modifierShift)); // Notes has no title
    EXPECT_TRUE(key(KeyCode::k));
    EXPECT_EQ(picker->status(), CustomStore::titleUnavailable);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(store->marks().empty());
    // Back to the whole-app scope, so the next refusal cannot come from the missing title.
    EXPECT_TRUE(key(S));
    EXPECT_TRUE(store->marks().empty()) << "switching the scope changes no mark";

    desk.quitApp(73); // the app of the remaining window can no longer be identified
    EXPECT_TRUE(key(KeyCode::k));
    EXPECT_EQ(picker->status(), CustomStore::appUnidentified);
    EXPECT_EQ(beeps, 2);
}

// The result of handleKey says whether the picker used the key up. Escape closes the picker and
// still returns false, so the key travels on.
TEST_F(CustomPickerTest, KeysThatCloseAndKeysPassedOn) {
    openPicker();
    EXPECT_FALSE(key(KeyCode::k, modifierCommand)) << "Command-K is passed on";
    EXPECT_FALSE(key(KeyCode::escape)) << "Escape closes and is passed on";
    EXPECT_FALSE(picker->isShown());
    openPicker();
    EXPECT_TRUE(key(KeyCode::returnKey));
    EXPECT_FALSE(picker->isShown());
    openPicker();
    EXPECT_TRUE(key(76)) << "keypad Enter";
    EXPECT_FALSE(picker->isShown());
}

TEST_F(CustomPickerTest, TheVeilDimsAndOutlinesEachWindowInItsActionsColour) {
    ASSERT_TRUE(store->setMark(CustomAction::vanish, chat, false));
    openPicker();
    const Color dimmed = desk.colorAt({300, 300});
    // Blue is 0.8 undimmed, so the limit is 0.4; the check above zero that follows rules out a
    // window simply covered in black.
    EXPECT_LT(dimmed.blue, blue.blue * 0.5) << "the editor shows dimmed";
    EXPECT_GT(dimmed.blue, 0.0);
    const Color vanishEdge = desk.colorAt({1000, 52.2}); // the bottom edge of the chat's outline
    EXPECT_GT(vanishEdge.red, 0.7) << "the vanished window's outline is pink";
    // The chat's own blue is only 0.1, so this check tells the outline from the window's red fill,
    // which could pass the red check alone.
    EXPECT_GT(vanishEdge.blue, 0.2);

    picker->close();
    desk.windows().setCompositing(false);
    openPicker();
    EXPECT_EQ(desk.colorAt({300, 300}), blue) << "without a compositor nothing is dimmed";
    EXPECT_GT(desk.colorAt({1000, 52.2}).red, 0.7) << "the outline still shows";
    EXPECT_GT(desk.colorAt({1000, 52.2}).blue, 0.2);
}

TEST_F(CustomPickerTest, DoneAfterMarkingVanishCoversTheWindow) {
    openPicker();
    EXPECT_TRUE(key(KeyCode::tab)); // Chat
    EXPECT_TRUE(key(V));
    EXPECT_TRUE(key(KeyCode::returnKey));
    desk.runLoop().advanceBy(0.5);
    ASSERT_TRUE(controller->blackout.customRunning);
    EXPECT_TRUE(desk.isBlackAt({900, 300})) << "the vanished chat";
    EXPECT_EQ(desk.colorAt({300, 300}), blue) << "the unmarked editor stays lit";
}

// The three ways into the picker: the tray menu's item, the quick panel's and the Custom page's button.
using EntryPoint = std::function<void(SimDesktop&, Controller&)>;
// The entries get only the desktop and the controller, so one loop can run the same checks on each
// way in. An ASSERT inside a lambda leaves just that lambda; the test itself goes on.
const std::vector<std::pair<std::string, EntryPoint>> pickerEntryPoints = {
    {"tray menu",
     [](SimDesktop& desk, Controller&) {
         desk.statusBarItem().click(StatusClickButton::right);
         ASSERT_TRUE(desk.statusBarItem().choose("Choose what vanishes…"));
     }},
    {"quick panel",
     [](SimDesktop&, Controller& controller) {
         controller.performStatusAction(StatusPopoverAction::of(StatusPopoverAction::Kind::customize));
     }},
    {"Custom page",
     [](SimDesktop&, Controller& controller) {
         dynamic_cast<ProgramAppWindows&>(controller.appWindows()).settingsModel().actions().chooseCustom();
     }},
};

TEST_F(CustomPickerTest, EveryEntryFromAwayChoosesCustomStartsItAndItsMarksTakeEffect) {
    for (const auto& [name, enter] : pickerEntryPoints) {
        SCOPED_TRACE(name);
        // Later rounds begin with Custom running from the round before, so each goes back to Away
        // first.
        controller->changeMode(VelmMode::away);
        desk.runLoop().advanceBy(0.5);
        ASSERT_FALSE(controller->isBlackShown());
        ASSERT_EQ(desk.defaults().value("focusMode"), Value(false));
        // Clears the Vanish mark left by the round before; with it in place, the final black check
        // could pass without the new choice.
        store->setMark(std::nullopt, chat, false);

        enter(desk, *controller);
        desk.runLoop().advanceBy(0.6);
        EXPECT_EQ(desk.defaults().value("focusMode"), Value(true)) << "Custom is the chosen mode";
        EXPECT_TRUE(controller->blackout.customRunning);
        ASSERT_TRUE(picker->isShown());
        picker->choose(CustomAction::vanish, itemOf(chat));
        EXPECT_TRUE(key(KeyCode::returnKey));
        desk.runLoop().advanceBy(0.5);
        EXPECT_TRUE(desk.isBlackAt({900, 300})) << "the chat marked from Away vanishes at once";
        EXPECT_EQ(desk.colorAt({300, 300}), blue);
    }
}

TEST_F(CustomPickerTest, EveryEntryWhilePausedInCustomResumesAndStartsCustomOnce) {
    for (const auto& [name, enter] : pickerEntryPoints) {
        SCOPED_TRACE(name);
        // Brings each round to the same start: Custom chosen, picker closed, no black shown, then
        // paused. The round before leaves the picker open and Custom running.
        desk.defaults().set("focusMode", Value(true));
        desk.runLoop().advanceBy(0.5);
        picker->close();
        if (controller->isBlackShown())
            controller->dismiss("test");
        controller->pauseFor(60);
        desk.runLoop().advanceBy(0.5);
        ASSERT_FALSE(controller->blackout.customRunning);
        ASSERT_EQ(desk.defaults().value("enabled"), Value(false));
        // The log grows across rounds, so later counts are compared with this starting value.
        const long opened = test::logLinesStartingWith("Custom picker opened");

        enter(desk, *controller);
        desk.runLoop().advanceBy(0.6);
        EXPECT_EQ(desk.defaults().value("enabled"), Value(true));
        EXPECT_EQ(settings::pausedUntil.read(desk.defaults()), 0);
        EXPECT_EQ(test::logLinesStartingWith("Custom picker opened"), opened + 1);
        EXPECT_TRUE(controller->blackout.customRunning);
        EXPECT_TRUE(controller->isBlackShown());
        EXPECT_TRUE(picker->isShown());

        enter(desk, *controller); // running already: only the picker again
        desk.runLoop().advanceBy(0.6);
        EXPECT_EQ(test::logLinesStartingWith("Custom picker opened"), opened + 1);
    }
}

// The new screen starts at x = 1200, flush with the right edge of the first, and the rebuilt
// picker must have a frame for both.
TEST_F(CustomPickerTest, ANewScreenBuildsTheOpenPickerAgainOnceAndSaysSo) {
    openPicker();
    const std::string line = "custom picker built again: the displays or covered screens changed while it was open";
    desk.addScreen({1200, 0, 800, 600}, "Side", "uuid-side");
    desk.runLoop().advanceBy(0.6);
    EXPECT_EQ(test::logLinesStartingWith(line), 1);
    EXPECT_EQ(picker->shownFrames().size(), 2u);
    controller->updateInputScope(); // the same screens: nothing to build
    EXPECT_EQ(test::logLinesStartingWith(line), 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
