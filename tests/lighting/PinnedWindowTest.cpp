/*
 * Tests pinning the front window on the composed program, with pins, log lines and pixel colours
 * as evidence. launch() builds the program over a desktop and settings that stay in desk, so
 * calling it again stands for a restart. Actions go through the controller, and time passes when a
 * test advances the run loop. Alerts and beeps end up in a fake that records them.
 */
#include "LightingFakes.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"
#include "overlay/Overlay.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nokto {
namespace {
namespace pinned_window_test {

// Pinning the front window, a restart, and a black-out, on the whole simulated chain.
class PinnedWindowTest : public ::testing::Test {
protected:
    // desk and windows are declared before program, so they outlive the program that works on
    // both.
    SimDesktop desk;
    // The screen is added while the fixture is constructed, so it exists before the first launch.
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    LitAppWindows windows;
    // Borrowed from the program, like controller: both pointers dangle once it is destroyed, so
    // they are cleared together with it.
    Overlay* overlay = nullptr;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.addApp({71, "org.example.editor", "Editor", "/usr/bin/editor", 0, ActivationPolicy::regular});
        desk.addApp({72, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
        launch();
    }
    void TearDown() override {
        program.reset();
        controller = nullptr;
        overlay = nullptr;
        LogFile::configure("");
    }

    // The program starts (again): a new controller over the same desktop and settings.
    void launch() {
        // The old program ends before the new one is composed, so two controllers don't act on the
        // same desktop.
        program.reset();
        controller = nullptr;
        overlay = nullptr;
        program = composeProgram(desk.platform(), {.windows = &windows});
        controller = &program->controller();
        overlay = controller->overlay;
        program->launch();
        desk.runLoop().runUntilIdle(); // the launch's first notices, before a test reads the log
    }

    WindowInfo addWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner,
                         const std::string& title) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.title = title;
        // 800 is the height of the fixture's one screen and has to change with it.
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, 0};
    }

    // Compares the whole text after the prefix, not a part of it. That tells "pin: no front
    // window" from the longer line that begins with the same words.
    bool logged(const std::string& text) const {
        std::ifstream in(LogFile::logPath());
        std::string line;
        while (std::getline(in, line))
            if (line.substr(line.find("] ") + 2) == text)
                return true;
        return false;
    }

    // Returns an empty string when the log has no lines.
    std::string lastLog() const {
        std::ifstream in(LogFile::logPath());
        std::string line, last;
        while (std::getline(in, line))
            last = line.substr(line.find("] ") + 2);
        return last;
    }
};

TEST_F(PinnedWindowTest, APinnedWindowSurvivesARestartAndStaysLitThroughABlackOut) {
    const WindowInfo editor = addWindow({100, 100, 400, 300}, blue, 71, "Editor", "draft.txt");
    addWindow({550, 100, 400, 300}, red, 72, "Notes", "list");
    // The pin follows this app, not the stacking order: Notes was added later and lies in front,
    // yet Editor's window gets pinned.
    controller->status.lastFrontApp = 71;
    controller->toggleFrontWindowPin();
    EXPECT_EQ(controller->keep.pins->ids(), (std::set<std::uint32_t>{editor.id}));
    EXPECT_EQ(lastLog(), "pinned Editor window " + std::to_string(editor.id));

    // A new run of the program: the window comes back under a new number and is found again by app and title.
    desk.windows().closeWindow(editor.id);
    // Reopened before the launch, so the window is already there when the new store searches.
    const WindowInfo again = addWindow({100, 100, 400, 300}, blue, 71, "Editor", "draft.txt");
    launch();
    desk.runLoop().advanceBy(3); // the launch looks for remembered pins 3 s after it finished
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(controller->keep.pins->ids(), (std::set<std::uint32_t>{again.id}));

    controller->performBlackOutNow();
    desk.runLoop().advanceBy(2);
    // An assertion, because the colours below say nothing unless the overlay is up. Of the points,
    // (150, 150) lies in the editor, (700, 200) in Notes, which spans 550 to 950, and (50, 50) in
    // neither window.
    ASSERT_TRUE(overlay->isShown);
    EXPECT_EQ(desk.colorAt({150, 150}), blue) << "the pinned window";
    EXPECT_TRUE(desk.isBlackAt({700, 200})) << "the other window";
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
}

TEST_F(PinnedWindowTest, NoFrontWindowBeepsWhileBlackAndAlertsOtherwise) {
    controller->toggleFrontWindowPin();
    // Lets queued work finish before the log and the alerts are read.
    desk.runLoop().runUntilIdle();
    EXPECT_TRUE(logged("pin: no front window"));
    EXPECT_EQ(windows.alerts,
              std::vector<std::string>{
                  "No window to pin / Click the window you want to keep lit first. Pin shortcut: Ctrl+Alt+Super+P."});

    controller->performBlackOutNow();
    desk.runLoop().advanceBy(2);
    controller->toggleFrontWindowPin();
    desk.runLoop().runUntilIdle();
    EXPECT_TRUE(logged("pin: no front window (black up: a beep, no alert)"));
    EXPECT_EQ(windows.beeps, 1);
    // The list isn't cleared between the two calls, so the one entry is the alert from the first.
    EXPECT_EQ(windows.alerts.size(), 1u) << "no alert while black";
}

} // namespace
} // anonymous namespace
} // namespace nokto
