#include "app/Controller.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"
#include "blackout/BlackoutWiring.h"
#include "lighting/KeepWiring.h"
#include "lighting/LightingWiring.h"
#include "overlay/Overlay.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nokto {
namespace {

// Pinning the front window, a restart, and a black-out, on the whole simulated chain.
class PinnedWindowTest : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Controller> controller;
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
        controller.reset();
        overlay.reset();
        LogFile::configure("");
    }

    // The program starts (again): a new controller over the same desktop and settings.
    void launch() {
        controller.reset();
        overlay.reset();
        overlay = std::make_unique<Overlay>(OverlayServices{desk.panels(), desk.runLoop(), desk.runLoop(), desk.screens(),
                                                            desk.input(), desk.workspace().ownPid()});
        controller = std::make_unique<Controller>(desk.platform());
        connectBlackoutToScene(*controller);
        connectOverlay(*controller, *overlay);
        connectLightingToScene(*controller);
        connectLightingToOverlay(*controller, *overlay);
        connectLightingToBlackout(*controller);
        connectKeep(*controller);
    }

    WindowInfo addWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner,
                         const std::string& title) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.title = title;
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, 0};
    }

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
    controller->status.lastFrontApp = 71;
    controller->toggleFrontWindowPin();
    EXPECT_EQ(controller->keep.pins->ids(), (std::set<std::uint32_t>{editor.id}));
    EXPECT_EQ(lastLog(), "pinned Editor window " + std::to_string(editor.id));

    // A new run of the program: the window comes back under a new number and is found again by app and title.
    desk.windows().closeWindow(editor.id);
    const WindowInfo again = addWindow({100, 100, 400, 300}, blue, 71, "Editor", "draft.txt");
    launch();
    controller->app.hooks.rematchPins(); // what the launch does 3 s after it finished
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(controller->keep.pins->ids(), (std::set<std::uint32_t>{again.id}));

    controller->performBlackOutNow();
    desk.runLoop().advanceBy(2);
    ASSERT_TRUE(overlay->isShown);
    EXPECT_EQ(desk.colorAt({150, 150}), blue) << "the pinned window";
    EXPECT_TRUE(desk.isBlackAt({700, 200})) << "the other window";
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
}

TEST_F(PinnedWindowTest, NoFrontWindowBeepsWhileBlackAndAlertsOtherwise) {
    int beeps = 0;
    std::string alert;
    controller->keep.hooks.beep = [&] { ++beeps; };
    controller->keep.hooks.showAlert = [&](const std::string& message, const std::string& text) {
        alert = message + " / " + text;
    };
    controller->toggleFrontWindowPin();
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(lastLog(), "pin: no front window");
    EXPECT_EQ(alert, "No window to pin / Click the window you want to keep lit first. Pin shortcut: Off.");

    controller->performBlackOutNow();
    desk.runLoop().advanceBy(2);
    controller->toggleFrontWindowPin();
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(lastLog(), "pin: no front window (black up: a beep, no alert)");
    EXPECT_EQ(beeps, 1);
}

} // namespace
} // namespace nokto
