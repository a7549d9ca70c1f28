#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace nokto {
namespace {

namespace fs = std::filesystem;

// The program on the display and duskcmd beside it, on the session bus of the test run: the status words a
// support script sends make the program write its diagnostic files.
class DuskcmdX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        program = std::string(binaryDir) + "/nokto";
        duskcmd = std::string(binaryDir) + "/duskcmd";
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        fs::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json") << R"({"onboarded": true})";
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        X11FolderFixture::TearDown();
    }

    bool logged(const std::string& text) const {
        std::ifstream in(stateFolder() + "/Umbrafold.log");
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string stateFolder() const { return folder.path() + "/local.umbrafold"; }

    std::string program;
    std::string duskcmd;
    pid_t pid = -1;
};

nlohmann::json readJSON(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

TEST_F(DuskcmdX11Test, StatusInspectAndFlightWriteTheDiagnosticFiles) {
    char* argv[] = {program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    const std::string state = stateFolder() + "/Nokto-state.json";
    const std::string flight = stateFolder() + "/Nokto-flight.json";
    ASSERT_FALSE(fs::exists(state));
    ASSERT_FALSE(fs::exists(flight));

    EXPECT_EQ(test::run({duskcmd, "status", "inspect"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(state); }, 5));
    EXPECT_TRUE(readJSON(state).is_object());
    EXPECT_FALSE(fs::exists(flight));

    EXPECT_EQ(test::run({duskcmd, "status", "flight"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(flight); }, 5));
    const nlohmann::json dump = readJSON(flight);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump.value("pid", 0), pid);
    EXPECT_EQ(dump.value("capacity", 0), 500);
    // The recorder holds the log lines, so the start-up line is among its events.
    bool startUpRecorded = false;
    for (const auto& event : dump["events"])
        startUpRecorded = startUpRecorded || event.value("event", "").rfind("started; monitors: ", 0) == 0;
    EXPECT_TRUE(startUpRecorded);
}

TEST_F(DuskcmdX11Test, AnAgentEventNamesItsAppInTheLog) {
    std::ofstream(stateFolder() + "/defaults.json") << R"({"onboarded": true, "wakeForAgents": true})";
    char* argv[] = {program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));

    EXPECT_EQ(test::run({duskcmd, "claude", "--app", "local.test", "done"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return logged("Claude needs you (done) [local.test]"); }, 5));
}

} // namespace
} // namespace nokto
