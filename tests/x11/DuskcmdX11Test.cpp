#include "support/x11/ProgramX11Fixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace nokto {
namespace {
namespace duskcmd_x11_test {

namespace fs = std::filesystem;

// The program on the display and duskcmd beside it, on the session bus of the test run: the status words a
// support script sends make the program write its diagnostic files.
class DuskcmdX11Test : public test::ProgramX11Fixture {
protected:
    void SetUp() override {
        ProgramX11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        duskcmd = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/duskcmd";
    }

    std::string duskcmd;
};

nlohmann::json readJSON(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

TEST_F(DuskcmdX11Test, StatusInspectAndFlightWriteTheDiagnosticFiles) {
    startProgram();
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
    writeDefaults(R"({"onboarded": true, "wakeForAgents": true})");
    startProgram();

    EXPECT_EQ(test::run({duskcmd, "claude", "--app", "local.test", "done"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return logContains("Claude needs you (done) [local.test]"); }, 5));
}

} // namespace
} // anonymous namespace
} // namespace nokto
