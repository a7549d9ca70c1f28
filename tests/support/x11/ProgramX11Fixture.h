#pragma once

#include "support/x11/ProgramRun.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace nokto::test {

// The built program on the display, run as a user would: its settings, log and lock in the test's private
// folder, automation URLs handed to it through a second copy, the screen read back through a connection of
// the test's own. Whatever the test started is ended in TearDown, failed or not.
class ProgramX11Fixture : public X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(ProgramRun::programPath().empty()) << "NOKTO_BINARY_DIR is not set";
        std::filesystem::create_directories(stateFolder());
        // Automation on, the wake instant, and the first launch's tour kept away.
        writeDefaults(R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})");
        connection.emplace();
    }

    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        X11FolderFixture::TearDown();
    }

    std::string stateFolder() const { return folder.path() + "/local.umbrafold"; }
    // Written in place, as an editor that saves over the file would.
    void writeDefaults(const std::string& json) const {
        std::ofstream(stateFolder() + "/defaults.json", std::ios::trunc) << json;
    }

    // Starts the program and waits for its start-up line.
    void startProgram() {
        pid = ProgramRun::spawn({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitUntil([&] { return logged("started; monitors: "); }, 10)) << logText();
    }
    // A second copy with a URL hands it over and exits; its exit status, -1 when it did not end in time.
    int open(const std::string& url) { return ProgramRun::exitStatus(ProgramRun::spawn({url}), 10); }
    // "Black out now" is skipped for a second after a wake, so the URL is sent again until `blackShows`.
    bool blackOutThroughURL(const std::function<bool()>& blackShows) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (open("nokto://blackout") != 0)
                return false;
            if (waitUntil(blackShows, 0.5))
                return true;
        }
        return false;
    }

    // Whether a line of any copy begins with `prefix` (after the copy's "[pid] ").
    bool logged(const std::string& prefix) const { return ProgramRun::logged(folder.path(), prefix); }
    // Whether `text` stands anywhere in the log.
    bool logContains(const std::string& text) const { return logText().find(text) != std::string::npos; }
    std::string logText() const { return ProgramRun::logText(folder.path()); }

    std::uint32_t pixel(int x, int y) { return rgbAt(screenshot(*connection), x, y); }

    std::optional<XConnection> connection;
    pid_t pid = -1;
};

} // namespace nokto::test
