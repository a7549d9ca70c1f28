/*
 * Checks the diagnostics the controller writes: the state snapshot, the flight recorder dump and
 * the status line in the log. Each test sets up the simulated desktop or the controller's fields,
 * calls one of the writing methods, then reads the file back from the log folder. The black
 * overlay and the screen edges are replaced by fakes, so their state can be set without a real
 * black-out. The log folder is set for each test and cleared again afterwards.
 */
#include "program/Composition.h"
#include "hub/Controller.h"
#include "common/FlightRecorder.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"
#include "edges/ScreenEdges.h"
#include "support/FakeBlackOverlay.h"
#include "support/ReadFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

namespace nokto {
namespace {
namespace controller_diagnostics_test {

using test::readFile;

// Screen edges whose launcher or menu navigation a test switches on.
struct MenuEdges : NoScreenEdges {
    // Read through launcherOrMenuActive, so a test can change it after the program has been
    // composed.
    bool menuActive = false;
    bool launcherOrMenuActive() override { return menuActive; }
};

class ControllerDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override { LogFile::configure(desktop.paths().logs()); }
    void TearDown() override { LogFile::configure(""); }

    // The order of these members matters. The program is given pointers to black and edges, so
    // they must exist before it is composed, and since members are destroyed in reverse order the
    // program goes first.
    SimDesktop desktop;
    MenuEdges edges;
    test::FakeBlackOverlay black;
    std::unique_ptr<Program> program = composeProgram(desktop.platform(), {.overlay = &black, .edges = &edges});
    Controller& controller = program->controller();
    std::string logs = desktop.paths().logs();
};

// The settings are written after the program was composed, so the snapshot has to read them when
// it is built and not rely on values from start-up.
TEST_F(ControllerDiagnosticsTest, StateSnapshotFileReflectsSettings) {
    desktop.defaults().set("spotlight", true);
    desktop.defaults().set("followTrigger", "hover");
    desktop.defaults().set("wakeEffect", "ink");
    controller.buildStateSnapshot();

    const std::string path = logs + "/Nokto-state.json";
    const auto state = nlohmann::json::parse(readFile(path));
    EXPECT_EQ(state["config"]["mode"], "Follow");
    EXPECT_EQ(state["config"]["followTrigger"], "hover");
    EXPECT_EQ(state["config"]["wakeEffect"], "ink");
    EXPECT_EQ(state["pid"], ::getpid());
    // The entry is left out when no window is kept, instead of being written as null, so a reader
    // must test for it.
    EXPECT_FALSE(state.contains("kept"));
    EXPECT_EQ(state["session"], 0);
    struct stat info {};
    // A failed stat would leave the mode at zero and make the next check misleading, so the test
    // stops here.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the nine permission bits. 0600 lets the owner read and write, and gives group
    // and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Fields are set directly, without running a black-out, so each JSON entry can be traced to a
// single source: the controller, the fake overlay or the fake edges.
TEST_F(ControllerDiagnosticsTest, StateSnapshotReflectsTheBlackOut) {
    controller.blackout.session = 4;
    controller.blackout.workFocus.on = true;
    controller.blackout.screenLocked = true;
    black.shown = true;
    controller.lighting.kept = WindowInfo{7, 70, "mpv", {}, 0};
    controller.lighting.keptReason = "media";
    edges.menuActive = true;
    controller.buildStateSnapshot();

    const auto state = nlohmann::json::parse(readFile(logs + "/Nokto-state.json"));
    EXPECT_EQ(state["session"], 4);
    EXPECT_EQ(state["config"]["mode"], "Work Focus");
    EXPECT_EQ(state["geometry"]["overlayShown"], true);
    EXPECT_EQ(state["geometry"]["screenLocked"], true);
    EXPECT_EQ(state["edges"]["menuNavigationActive"], true);
    ASSERT_TRUE(state.contains("kept"));
    EXPECT_EQ(state["kept"]["owner"], "mpv");
    EXPECT_EQ(state["kept"]["reason"], "media");
}

// The recorder is shared by the whole process and may hold events from earlier tests. The count is
// therefore compared with the number of events, and the new event is looked for at the end.
TEST_F(ControllerDiagnosticsTest, FlightDumpHoldsTheSharedRecorder) {
    FlightRecorder::shared().record("media", "mediaNow changed", "none", desktop.runLoop().now());
    controller.writeFlightDump();
    const auto dump = nlohmann::json::parse(readFile(logs + "/Nokto-flight.json"));
    EXPECT_EQ(dump["capacity"], 500);
    EXPECT_EQ(dump["count"], dump["events"].size());
    // Calling back() on an empty JSON array is undefined, so this must stop the test before the
    // next line.
    ASSERT_FALSE(dump["events"].empty());
    EXPECT_EQ(dump["events"].back()["site"], "media");
}

// Shows the placeholders for missing values: "none" for media, "-" for the video, and empty
// brackets for lists. The line is matched in two pieces, and the text between them is not checked.
TEST_F(ControllerDiagnosticsTest, StatusLineWithNothingPlaying) {
    controller.logStatus();
    const std::string log = readFile(logs + "/Umbrafold.log");
    EXPECT_NE(log.find("] status: idle 0s, enabled true, monitors off [], media none, audio pids [], "
                       "display-assertion pids [], mic [], "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(", video -, overlay false, pinned []; audio watcher: 0 readings"), std::string::npos) << log;
}

TEST_F(ControllerDiagnosticsTest, StatusLineNamesMediaAndTheFoundVideo) {
    // The status report reads who plays media afresh.
    desktop.addApp(RunningApp{4300, "org.mozilla.firefox", "Firefox"});
    // The lock belongs to Firefox, pid 4300, while the sound comes from pid 4301. The line names
    // Firefox through its lock and lists the two pids separately.
    desktop.power().setLocks({DisplayIdleLock{4300, "PreventUserIdleDisplaySleep", Value(), "video"}});
    desktop.audio().setStream(4301, true, false);
    const std::uint32_t player = desktop.addWindow({4300, "Firefox", "Trailer", {0, 0, 800, 600}});
    controller.lighting.kept = WindowInfo{player, 4300, "Firefox", {}, 0};
    // The label contains quotes, which the log has to escape. The rectangles are x, y, width and
    // height, printed with one decimal.
    controller.lighting.video = VideoFinder::Found{{10, 20, 640, 360}, {10, 20, 640, 360}, "Trailer \"x\"",
                                                   VideoFinder::Step::player, std::nullopt, {}};
    controller.logStatus();
    const std::string log = readFile(logs + "/Umbrafold.log");
    EXPECT_NE(log.find(", media Firefox [video power assertion], audio pids [4301], display-assertion pids [4300], "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(", video Found(frame: (10.0, 20.0, 640.0, 360.0), clip: (10.0, 20.0, 640.0, 360.0), label: "
                       "\"Trailer \\\"x\\\"\", step: player, rawFrame: nil, overlayMasks: []), overlay false"),
              std::string::npos)
        << log;

    // The video's window closed: the found video is not reported as if it were still there.
    desktop.windows().closeWindow(player);
    controller.logStatus();
    // The log is appended to, so cutting off the length read before leaves the new line alone;
    // without this the first status line would be searched as well.
    const std::string after = readFile(logs + "/Umbrafold.log").substr(log.size());
    EXPECT_NE(after.find(", video -, overlay false"), std::string::npos) << after;
}

} // namespace
} // anonymous namespace
} // namespace nokto
