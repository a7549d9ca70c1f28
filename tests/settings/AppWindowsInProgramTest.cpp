#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "settings/ProgramAppWindows.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {
namespace {
namespace app_windows_in_program_test {

// The program's own windows as main composes them: asking to pin with no front window shows the alert (or,
// while black, only rings the bell), an alert waiting for its answer holds back the automatic black-out, and
// the settings window asked for while the black stands shows above it.
class AppWindowsInProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.defaults().set("idleSeconds", Value(10));
        program = composeProgram(desk.platform());
        program->launch();
        desk.runLoop().runUntilIdle();
    }
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }
    Controller& controller() { return program->controller(); }
    SimButtonAlerts& alerts() { return desk.buttonAlerts(); }

    SimDesktop desk;
    std::unique_ptr<Program> program;
};

TEST_F(AppWindowsInProgramTest, NoWindowToPinShowsTheAlertWhichHoldsBackTheAutomaticBlackOut) {
    controller().toggleFrontWindowPin();
    desk.runLoop().advanceBy(0.1);
    // Pressed again while the alert waits: the open alert says it, no second one comes.
    controller().toggleFrontWindowPin();
    desk.runLoop().advanceBy(0.1);
    ASSERT_EQ(alerts().asked().size(), 1u);
    EXPECT_EQ(alerts().waiting(), 1u);
    const ButtonAlert& alert = alerts().asked().front();
    EXPECT_EQ(alert.message, "No window to pin");
    EXPECT_EQ(alert.informativeText.rfind("Click the window you want to keep lit first. Pin shortcut: ", 0), 0u);
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alert.level, 0) << "no black to stand above";
    EXPECT_TRUE(controller().appWindows().modalWindowShown());

    desk.runLoop().advanceBy(30);
    EXPECT_FALSE(controller().isBlackShown()) << "not while the alert waits";
    const std::string held = "the automatic black-out waits: a window of ours asks for an answer first";
    EXPECT_EQ(test::logLinesStartingWith(held), 1) << "said once while the alert stays open";
    ASSERT_TRUE(alerts().answer(0));
    EXPECT_FALSE(controller().appWindows().modalWindowShown());
    desk.runLoop().advanceBy(2);
    EXPECT_TRUE(controller().isBlackShown()) << "the idle delay has long passed";

    // Once answered, the same alert may come again, and holds the next black-out back with its own line.
    controller().wakeNowFromSettings();
    controller().toggleFrontWindowPin();
    desk.runLoop().advanceBy(30);
    EXPECT_EQ(alerts().asked().size(), 2u);
    EXPECT_FALSE(controller().isBlackShown());
    EXPECT_EQ(test::logLinesStartingWith(held), 2);
}

TEST_F(AppWindowsInProgramTest, WhileBlackNoWindowToPinRingsTheBellAndAnAlertStandsAboveTheBlack) {
    controller().performBlackOutNow();
    desk.runLoop().advanceBy(1);
    ASSERT_TRUE(controller().isBlackShown());
    controller().toggleFrontWindowPin();
    desk.runLoop().advanceBy(0.1);
    EXPECT_EQ(alerts().beeps(), 1);
    EXPECT_TRUE(alerts().asked().empty());

    controller().appWindows().showAlert("Something went wrong", "Details.");
    ASSERT_EQ(alerts().asked().size(), 1u);
    EXPECT_GT(alerts().asked().front().level, 102) << "above the settings window and the window picker";
}

// In Away the hub's rule leaves the settings window under the black; asked for by a command while the black
// stands, it shows above it until the black is lifted.
TEST_F(AppWindowsInProgramTest, SettingsAskedForWhileBlackInAwayStandAboveTheBlackUntilItLifts) {
    auto& windows = dynamic_cast<ProgramAppWindows&>(controller().appWindows());
    desk.defaults().set("idleSeconds", Value(300)); // no automatic black-out after the wake
    controller().performBlackOutNow();
    desk.runLoop().advanceBy(1);
    ASSERT_TRUE(controller().isBlackShown());
    controller().performAutomation(AutomationCommand::settings);
    desk.runLoop().advanceBy(0.5);
    ASSERT_TRUE(windows.settingsWindow().isVisible());
    EXPECT_EQ(windows.settingsWindow().level(), 101);
    desk.runLoop().advanceBy(3);
    EXPECT_EQ(windows.settingsWindow().level(), 101) << "kept by the status refresh while black";

    controller().dismiss("test");
    desk.runLoop().advanceBy(1.5);
    EXPECT_EQ(windows.settingsWindow().level(), 0) << "back with the other windows once the black is gone";
}

} // namespace
} // anonymous namespace
} // namespace nokto
