#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/SettingsReaders.h"
#include "settings/SettingsStatusWindows.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {
namespace {
namespace settings_status_in_program_test {

// The program as main composes it: its status refresh feeds the rested-time statistics from the store and
// the hub's countdown to the next automatic black-out.
class SettingsStatusInProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("idleSeconds", Value(300));
        program = composeProgram(desk.platform());
        program->launch();
        windows = dynamic_cast<SettingsStatusWindows*>(&program->controller().appWindows());
    }

    SimDesktop desk;
    std::unique_ptr<Program> program;
    SettingsStatusWindows* windows = nullptr;
};

TEST_F(SettingsStatusInProgramTest, TheStatusRefreshWritesTheStoredRestAndTheCountdown) {
    ASSERT_NE(windows, nullptr) << "the program's own windows provider keeps the statistics";
    desk.runLoop().advanceBy(100);
    desk.defaults().set("restedDay", Value(restedDayKey(desk.runLoop().now())));
    desk.defaults().set("restedSeconds", Value(754.0));
    desk.defaults().set("restedTotalSeconds", Value(90000.0));
    desk.input().setTrusted(true);

    program->controller().appWindows().syncSettingsStatus();
    const StatsModel& stats = windows->stats();
    EXPECT_EQ(stats.restedSeconds(), 754);
    EXPECT_EQ(stats.totalRestedSeconds(), 90000);
    EXPECT_GT(stats.left(), 0);
    EXPECT_LE(stats.left(), 300);
    EXPECT_EQ(stats.text().rfind("Screens rested today: 12 min · black in ", 0), 0u) << stats.text();
    EXPECT_NEAR(stats.progress(), 1 - stats.left() / 300.0, 1.0 / 300 + 1e-9);

    desk.defaults().set("enabled", Value(false));
    program->controller().appWindows().syncSettingsStatus();
    EXPECT_EQ(stats.text(), "Screens rested today: 12 min") << "paused: no countdown";
    EXPECT_EQ(stats.progress(), 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
