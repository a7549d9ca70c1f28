/*
 * Checks how the program finds out whether it may read other apps: it picks a target app, tries
 * one read on it, and judges the error code. The fixture gives each test a simulated workspace and
 * run loop, and sends the log to a simulated folder so that the written lines can be read back.
 * The first two tests call the target choice and the probe directly; the last goes through the
 * asynchronous entry point, whose answer arrives when the run loop advances.
 */
#include "hub/AccessibilityProbe.h"
#include "common/Log.h"

#include "backends/sim/SimPaths.h"
#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace nokto {
namespace {
namespace accessibility_probe_test {

class AccessibilityProbeTest : public ::testing::Test {
protected:
    // The log target is shared by the whole process, so it is set before each test and cleared
    // afterwards; otherwise later tests would write into this fixture's folder.
    void SetUp() override { LogFile::configure(paths.logs()); }
    void TearDown() override { LogFile::configure(""); }
    std::string logText() const {
        std::ifstream in(LogFile::logPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    SimPaths paths;
    SimRunLoop runLoop;
    SimWorkspace workspace{runLoop};
};

// The active app, pid 11, is the one probed although pid 10 was added first. Its name is empty, so
// the log shows "?" in its place.
TEST_F(AccessibilityProbeTest, OnlyARefusedServiceMeansNoAccess) {
    workspace.addApp(RunningApp{.pid = 10, .bundleId = "org.gnome.TextEditor", .name = "Text Editor"});
    workspace.addApp(RunningApp{.pid = 11, .bundleId = "helper", .name = ""});
    workspace.activateApp(11);
    struct Case {
        int error;
        bool works;
        const char* logged;
    };
    // Another error, such as -25212, still proves that the service answered, so it counts as
    // access. Only accessibilityDisabledError turns the result to false.
    const Case cases[] = {
        {0, true, "permission: probe on ?: works"},
        {-25212, true, "permission: probe on ?: AX error -25212"},
        {accessibilityDisabledError, false, "permission: probe on ?: AX error -25211"},
    };
    for (const auto& c : cases) {
        std::vector<pid_t> probed;
        auto read = [&](const RunningApp& app) {
            probed.push_back(app.pid);
            return c.error;
        };
        EXPECT_EQ(runAccessibilityProbe(accessibilityProbeTarget(workspace), read), c.works) << c.error;
        // Exactly one read is made per probe, with no retry on another app after an error.
        EXPECT_EQ(probed, std::vector<pid_t>{11});
        // The log grows across the cases, but the three expected lines differ, so a line from an
        // earlier case cannot satisfy a later one.
        EXPECT_NE(logText().find(c.logged), std::string::npos) << c.logged;
    }
}

// The program itself is active and the tray app is an accessory, so neither qualifies. Files is
// taken although it was never activated: the choice falls back to another running app.
TEST_F(AccessibilityProbeTest, TargetSkipsThisProcessAndOtherPolicies) {
    EXPECT_FALSE(accessibilityProbeTarget(workspace).has_value());
    workspace.addApp(RunningApp{.pid = workspace.ownPid(), .name = "Nokto"});
    workspace.activateApp(workspace.ownPid());
    workspace.addApp(RunningApp{.pid = 20, .name = "Tray", .policy = ActivationPolicy::accessory});
    EXPECT_FALSE(accessibilityProbeTarget(workspace).has_value());
    workspace.addApp(RunningApp{.pid = 21, .name = "Files"});
    EXPECT_EQ(accessibilityProbeTarget(workspace)->pid, 21);
}

// With no other app to ask, access is assumed and the read function is never called.
TEST_F(AccessibilityProbeTest, AloneItAnswersTrueOnTheMainThreadAndLogsNothing) {
    workspace.addApp(RunningApp{.pid = workspace.ownPid(), .name = "Nokto"});
    auto queue = runLoop.makeQueue("probe");
    std::optional<bool> answer;
    bool readCalled = false;
    probeAccessibilityPermission(workspace, *queue, runLoop, [&](const RunningApp&) {
        readCalled = true;
        return 0;
    }, [&](bool works) { answer = works; });
    // The callback must not run inside the call itself, even when the answer needs no read;
    // callers get it in a later turn of the loop.
    EXPECT_FALSE(answer.has_value());
    runLoop.advanceBy(0.1);
    EXPECT_EQ(answer, true);
    EXPECT_FALSE(readCalled);
    EXPECT_EQ(logText().find("permission:"), std::string::npos);
}

} // namespace
} // anonymous namespace
} // namespace nokto
