#include "support/CommandOutput.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/X11FolderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace command_line_x11_test {

using test::ProgramRun;

// The program's command line with a copy already running on the display.
class CommandLineX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(settingsFile()) << settings;
        running = ProgramRun::spawn({});
        ASSERT_GT(running, 0);
        ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    }
    void TearDown() override {
        if (running > 0)
            ProgramRun::stop(running);
        X11FolderFixture::TearDown();
    }
    bool logged(const std::string& prefix) const { return ProgramRun::logged(folder.path(), prefix); }
    std::string settingsFile() const { return folder.path() + "/local.umbrafold/defaults.json"; }

    // What the program printed on its standard output, and its exit status.
    static std::pair<std::string, int> run(const std::string& argument) {
        const test::CommandOutput result = test::runCommand(ProgramRun::programPath() + " " + argument);
        return {result.text, result.status};
    }

    std::string settings = R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})";
    pid_t running = -1;
};

// The same with URL automation off in the running copy.
class AutomationOffX11Test : public CommandLineX11Test {
protected:
    AutomationOffX11Test() { settings = R"({"allowURLAutomation": false, "onboarded": true, "wakeEffect": "instant"})"; }
};

// --help and --version answer on the terminal and exit 0; they start nothing and hand nothing over.
TEST_F(CommandLineX11Test, HelpAndVersionAnswerWithoutStartingOrHandingOver) {
    const auto [help, helpStatus] = run("--help");
    EXPECT_EQ(helpStatus, 0);
    for (const std::string& part : {std::string("nokto://blackout"), std::string("nokto://work-focus"),
                                    folder.path() + "/local.umbrafold/defaults.json",
                                    folder.path() + "/local.umbrafold/Umbrafold.log"})
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
    const auto [version, versionStatus] = run("--version");
    EXPECT_EQ(versionStatus, 0);
    EXPECT_EQ(version.rfind("nokto ", 0), 0u) << version;
    EXPECT_FALSE(logged("another copy runs")) << ProgramRun::logText(folder.path());
}

// A command the program does not know is nobody's to take: the launch says so in one line and fails, and
// the running copy hears nothing of it, nor of the known command beside it. An argument too long to be a
// command is named by its length and first bytes, not echoed whole.
TEST_F(CommandLineX11Test, AnUnknownCommandFailsTheLaunchWithOneLine) {
    const struct {
        std::string arguments;
        std::string line;
    } cases[] = {
        {"nokto://pin nokto://typo", "nokto: \"nokto://typo\" is not a command of Nokto; nokto --help lists them\n"},
        {"--bogus", "nokto: \"--bogus\" is not an option of Nokto; nokto --help lists them\n"},
        {"nokto://pin nokto://" + std::string(100 * 1024, 'a'),
         "nokto: an argument of 102408 bytes, beginning \"nokto://" + std::string(32, 'a') +
             "\"…, is too long for a command of Nokto; nokto --help lists them\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.arguments.substr(0, 30));
        const auto [said, status] = run(entry.arguments + " 2>&1");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, entry.line);
    }
    EXPECT_FALSE(logged("another copy runs")) << ProgramRun::logText(folder.path());
    EXPECT_FALSE(logged("url automation")) << ProgramRun::logText(folder.path());
    EXPECT_FALSE(logged("opened again")) << ProgramRun::logText(folder.path());
}

// With URL automation off, the running copy refuses a command that needs it: the launch fails with one line
// saying where to turn automation on, through the front and through the program's own start-up gate alike,
// while the running copy logs the blocked command and opens its settings on the page with the switch. The
// commands that need no permission still go through.
TEST_F(AutomationOffX11Test, ARefusedCommandFailsTheLaunchAndSaysWhereToAllowIt) {
    const std::string line = "nokto: the running copy refused \"nokto://blackout\": URL automation is off; turn on "
                             "\"Allow URL automation\" on the More page of its settings, or set "
                             "\"allowURLAutomation\": true in " + settingsFile() + "\n";
    const auto [said, status] = run("nokto://blackout 2>&1");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, line);
    EXPECT_TRUE(test::waitUntil([&] { return logged("url automation blocked \"blackout\": disabled in Settings"); }, 5))
        << ProgramRun::logText(folder.path());

    const test::CommandOutput gate =
        test::runCommand(ProgramRun::programItselfPath() + " nokto://blackout 2>&1 >/dev/null");
    EXPECT_EQ(gate.status, 1) << ProgramRun::logText(folder.path());
    EXPECT_EQ(gate.text, line);

    EXPECT_EQ(run("nokto://settings").second, 0);
    EXPECT_TRUE(test::waitUntil([&] { return logged("url automation: settings"); }, 5))
        << ProgramRun::logText(folder.path());
}

// A second launch hands its URLs to the running copy, in order, from the front before anything of Qt is
// loaded: even where Qt could not start (no such platform), the hand-over works and the log names what was
// handed and the front that quit. The running copy, the program the front ran, names the same front as itself.
TEST_F(CommandLineX11Test, ASecondLaunchHandsItsURLsOverBeforeQtStarts) {
    const pid_t second = ProgramRun::spawn({"nokto://pin", "nokto://blackout"}, {{"QT_QPA_PLATFORM", "no-such-platform"}});
    ASSERT_EQ(ProgramRun::exitStatus(second, 10), 0) << ProgramRun::logText(folder.path());
    EXPECT_TRUE(logged("another copy runs (pid " + std::to_string(running) +
                       "); handed it nokto://pin nokto://blackout, this one (" + ProgramRun::programPath() + ") quits"))
        << ProgramRun::logText(folder.path());
    EXPECT_TRUE(test::waitUntil([&] { return logged("url automation: blackout"); }, 5))
        << ProgramRun::logText(folder.path());
}

// The program's own start-up gate, which a launch meets when the running copy does not hold its bus name yet
// (run here as the program itself, past the front): it hands the URL over too, and names both copies by the
// front users start, not by the program the front ran.
TEST_F(CommandLineX11Test, TheStartupGateNamesBothCopiesByTheirFront) {
    const pid_t second = ProgramRun::spawn({"nokto://blackout"}, {}, -1, ProgramRun::programItselfPath());
    ASSERT_EQ(ProgramRun::exitStatus(second, 20), 0) << ProgramRun::logText(folder.path());
    const std::string front = ProgramRun::programPath();
    EXPECT_TRUE(logged("another copy runs (" + front + "); handed it nokto://blackout, this one (" + front + ") quits"))
        << ProgramRun::logText(folder.path());
    EXPECT_TRUE(test::waitUntil([&] { return logged("url automation: blackout"); }, 5))
        << ProgramRun::logText(folder.path());
}

} // namespace
} // anonymous namespace
} // namespace nokto
