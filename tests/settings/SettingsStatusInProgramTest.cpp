#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/SettingsReaders.h"
#include "settings/ProgramAppWindows.h"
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

// Accessibility switched on and off while the window is open: each switch to on tries a real read away from the
// main thread and keeps whether it failed (here the desktop refuses reads at first); each switch to off drops a
// failure; each change, and only a change, is announced. A probe answering after trust went again changes nothing.
TEST_F(SettingsStatusInProgramTest, ATrustChangeProbesTheReadsAndIsAnnounced) {
    auto& appWindows = dynamic_cast<ProgramAppWindows&>(program->controller().appWindows());
    SettingsModel& model = appWindows.settingsModel();
    desk.workspace().addApp(RunningApp{.pid = 40, .bundleId = "org.gnome.TextEditor", .name = "Text Editor"});
    desk.accessibility().setEnabled(false);
    desk.accessibility().setTrusted(false);
    appWindows.openSettingsWindow(std::string("home"));
    desk.runLoop().advanceBy(0.5);
    ASSERT_FALSE(model.trusted);
    ASSERT_EQ(model.announcements, 0u) << "the first reading is no change";

    struct Step {
        const char* name;
        bool enabled;
        bool readsWork;
        bool probeFailed;
        std::uint64_t announcements;
        const char* announcement;
    };
    const Step steps[] = {
        {"switched on, reads refused", true, false, true, 1, "Nokto is allowed"},
        {"refreshed without a change", true, false, true, 1, "Nokto is allowed"},
        {"switched off", false, false, false, 2, "Nokto is no longer allowed"},
        {"switched on, reads work", true, true, false, 3, "Nokto is allowed"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        desk.accessibility().setTrusted(step.readsWork);
        desk.accessibility().setEnabled(step.enabled);
        appWindows.syncSettingsStatus();
        desk.runLoop().advanceBy(0.1);
        EXPECT_EQ(model.trusted, step.enabled);
        EXPECT_EQ(model.probeFailed, step.probeFailed);
        EXPECT_EQ(model.announcements, step.announcements);
        EXPECT_EQ(model.announcement, step.announcement);
    }

    // Off and on again with refused reads, then off before the probe answers: its answer is let go.
    desk.accessibility().setEnabled(false);
    appWindows.syncSettingsStatus();
    desk.accessibility().setTrusted(false);
    desk.accessibility().setEnabled(true);
    appWindows.syncSettingsStatus();
    desk.accessibility().setEnabled(false);
    appWindows.syncSettingsStatus();
    desk.runLoop().advanceBy(1);
    EXPECT_FALSE(model.probeFailed);
}

} // namespace
} // anonymous namespace
} // namespace nokto
