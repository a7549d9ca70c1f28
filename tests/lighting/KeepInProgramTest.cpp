/*
 * Launches the composed program on the simulated desktop and judges it from outside, by the
 * colours on the screen, the pill and the log file. Windows have flat colours, so one point in a
 * window's middle tells whether it is lit or black. Time moves only when a test advances the run
 * loop, which it does after a change so that timers and checks get their turn. Rects and points
 * count y up from the bottom of the 800 high screen, and toWindowServer turns them into window
 * bounds.
 */
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "overlay/Overlay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace nokto {
namespace {
namespace keep_in_program_test {

// Pins, always-lit apps and the kept-window pill in the launched program on the simulated desktop, as a
// user sees them: what shows through the black, and the status line.
class KeepInProgramTest : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    // Declared after desk, whose platform it is composed on, so that the desktop is destroyed
    // after the program.
    std::unique_ptr<Program> program;
    // Borrowed from program and not to be used once TearDown has reset it.
    Controller* controller = nullptr;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    static constexpr Color green{0.1, 0.8, 0.2, 1};

    void SetUp() override {
        // Set before the program is composed, so that whatever it logs during launch goes to this
        // desktop's file, the one lastLog reads.
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("wakeEffect", Value("instant"));
        // Past the first launch, whose guided tour opens the settings window over the desktop.
        desk.defaults().set("onboarded", Value(true));
        desk.addApp({71, "org.example.editor", "Editor", "/usr/bin/editor", 0, ActivationPolicy::regular});
        desk.addApp({72, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
        program = composeProgram(desk.platform());
        controller = &program->controller();
        program->launch();
    }
    void TearDown() override {
        // The program goes before the log path is cleared, so anything it logs while closing still
        // has its file.
        program.reset();
        LogFile::configure("");
    }

    WindowInfo addWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner,
                         const std::string& title, int layer = 0) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.title = title;
        // For a rect at y 100 with height 200 the bounds begin at 800 - 100 - 200 = 500, counted
        // from the top.
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        spec.layer = layer;
        // The result is a snapshot put together from the spec and the new window number; it does
        // not follow later moves.
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, layer};
    }

    // Returns nothing because ASSERT_TRUE can only be used in a function returning void.
    void blackOut() {
        controller->performBlackOutNow();
        desk.runLoop().advanceBy(1);
        ASSERT_TRUE(controller->isBlackShown());
    }

    // Reads the whole file and keeps the last line whose text begins with head right after the
    // closing bracket of its prefix. The result starts at head itself, without the prefix, and is
    // empty when no line matches.
    std::string lastLog(const std::string& head) const {
        std::ifstream in(LogFile::logPath());
        std::string line, last;
        while (std::getline(in, line))
            if (const auto at = line.find("] " + head); at != std::string::npos)
                last = line.substr(at + 2);
        return last;
    }
};

TEST_F(KeepInProgramTest, APinnedWindowMovedWhileBlackStaysLitAtItsNewPlace) {
    const WindowInfo editor = addWindow({100, 100, 300, 200}, blue, 71, "Editor", "draft.txt");
    addWindow({600, 100, 300, 200}, red, 72, "Notes", "list");
    controller->keep.pins->toggle(editor.id);
    blackOut();
    ASSERT_EQ(desk.colorAt({250, 200}), blue);
    EXPECT_TRUE(desk.isBlackAt({750, 200})) << "the unpinned window";

    // The old rect ends at y 300 and the new one begins at 450, so they share no point and the old
    // middle at (250, 200) has to turn black.
    desk.windows().moveWindow(editor.id, toWindowServer(Rect{150, 450, 300, 200}, 800));
    desk.runLoop().advanceBy(1);
    EXPECT_EQ(desk.colorAt({300, 550}), blue) << "lit at its new place";
    EXPECT_TRUE(desk.isBlackAt({250, 200})) << "its old place goes dark";
    EXPECT_TRUE(desk.isBlackAt({750, 200}));
}

TEST_F(KeepInProgramTest, APinnedWindowClosedAndReopenedIsPinnedAgain) {
    const WindowInfo editor = addWindow({100, 100, 300, 200}, blue, 71, "Editor", "draft.txt");
    controller->keep.pins->toggle(editor.id);
    desk.windows().closeWindow(editor.id);
    const WindowInfo again = addWindow({100, 100, 300, 200}, blue, 71, "Editor", "draft.txt");
    // The reopened window has a new number, so the pin can only be found again by what stayed the
    // same: here the app, the title and the bounds.
    ASSERT_NE(again.id, editor.id);

    // Closed pins are checked every 10 s off the black, and their remembered picks found again.
    desk.runLoop().advanceBy(10.5);
    desk.runLoop().runUntilIdle();
    // The closed window's number must be gone from the set, not merely joined by the new one.
    EXPECT_EQ(controller->keep.pins->ids(), (std::set<std::uint32_t>{again.id}));

    blackOut();
    EXPECT_EQ(desk.colorAt({250, 200}), blue) << "the reopened window is lit as pinned";
}

TEST_F(KeepInProgramTest, AlwaysLitAppsKeepTwelveWindowsLit) {
    desk.defaults().set("alwaysLitApps", Value("org.example.notes"));
    std::vector<WindowInfo> notes;
    for (int i = 0; i < 14; ++i) // a grid, none covering another; the list is front to back
        notes.push_back(addWindow({20.0 + (i % 5) * 190, 20.0 + (i / 5) * 250, 150, 150}, green, 72, "Notes",
                                  "note " + std::to_string(i)));
    const WindowInfo editor = addWindow({20, 600, 150, 150}, blue, 71, "Editor", "draft.txt");
    blackOut();
    int lit = 0;
    // Which twelve are lit is left open here; the other two have to be black at their middle.
    for (const WindowInfo& w : notes) {
        // Bounds count from the top and colours are read from the bottom. The first note, at y 20
        // and 150 high, has bounds from 630 with their middle at 705, which gives 800 - 705 = 95.
        const Point centre{w.bounds.midX(), 800 - w.bounds.midY()};
        if (desk.colorAt(centre) == green)
            ++lit;
        else
            EXPECT_TRUE(desk.isBlackAt(centre));
    }
    EXPECT_EQ(lit, 12) << "at most 12 windows of always-lit apps";
    EXPECT_TRUE(desk.isBlackAt({95, 125})) << "another app's window";
    (void)editor;
}

TEST_F(KeepInProgramTest, AnAppNeverKeptLitStaysDarkThoughListedAlwaysLit) {
    desk.addApp({74, "org.example.chat", "Chat", "/usr/bin/chat", 0, ActivationPolicy::regular});
    // The setting holds one app id per line.
    desk.defaults().set("alwaysLitApps", Value("org.example.notes\norg.example.chat"));
    desk.defaults().set("neverKeepLitApps", Value("org.example.chat"));
    addWindow({100, 100, 300, 200}, green, 72, "Notes", "list");
    addWindow({600, 100, 300, 200}, red, 74, "Chat", "room");
    blackOut();
    // Notes being lit shows that the list took effect, so Chat's darkness comes from the refusal.
    EXPECT_EQ(desk.colorAt({250, 200}), green);
    EXPECT_TRUE(desk.isBlackAt({750, 200})) << "never kept lit";
}

TEST_F(KeepInProgramTest, ThePillShowsOverAWindowLitWithoutBeingChosen) {
    desk.defaults().set("allFloating", Value(true));
    desk.defaults().set("showKeptWindowPill", Value(true));
    // The system's picture-in-picture player floats above the other windows.
    desk.addApp({73, "com.apple.PIPAgent", "Player", "/usr/bin/player", 0, ActivationPolicy::regular});
    // Layer 3 lies above ordinary windows on layer 0. With allFloating set that is enough to keep
    // the player lit, with no pin and no app listed.
    const WindowInfo player = addWindow({500, 300, 400, 300}, blue, 73, "Player", "film", 3);
    blackOut();
    ASSERT_EQ(desk.colorAt({700, 450}), blue) << "a floating player stays lit";
    EXPECT_FALSE(controller->keep.pill->isVisible()) << "the pointer is elsewhere";

    // The middle of the player, which spans x 500 to 900 and y 300 to 600; the pill appears once
    // the pointer is over the window.
    desk.movePointer({700, 450});
    desk.runLoop().advanceBy(1);
    ASSERT_TRUE(controller->keep.pill->isVisible());
    EXPECT_EQ(controller->keep.pill->currentWindowID(), player.id);
    EXPECT_EQ(controller->keep.pill->currentAppName(), "Player");

    controller->keep.pins->toggle(player.id);
    // The pointer moves again but stays inside the player, so the pill goes because of the pin and
    // not because the pointer left.
    desk.movePointer({710, 460});
    desk.runLoop().advanceBy(1);
    EXPECT_FALSE(controller->keep.pill->isVisible()) << "a window the user pinned needs no pill";
}

TEST_F(KeepInProgramTest, TheStatusLineListsThePinnedWindows) {
    const WindowInfo editor = addWindow({100, 100, 300, 200}, blue, 71, "Editor", "draft.txt");
    const WindowInfo notes = addWindow({600, 100, 300, 200}, red, 72, "Notes", "list");
    controller->logStatus();
    // Matched together with its brackets and semicolon, so an empty set has to be printed as an
    // empty pair and not left out.
    EXPECT_NE(lastLog("status:").find(", pinned [];"), std::string::npos) << lastLog("status:");
    controller->keep.pins->toggle(notes.id);
    controller->keep.pins->toggle(editor.id);
    controller->logStatus();
    // Built with the smaller number first, so the line must list the pins in ascending order,
    // whichever was toggled first.
    const std::string ids = std::to_string(std::min(editor.id, notes.id)) + ", " +
                            std::to_string(std::max(editor.id, notes.id));
    EXPECT_NE(lastLog("status:").find(", pinned [" + ids + "];"), std::string::npos) << lastLog("status:");
}

} // namespace
} // anonymous namespace
} // namespace nokto
