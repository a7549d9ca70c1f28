#include "support/CommandOutput.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace pin_alert_x11_test {

// The running program asked to pin the front window when there is none: its alert "No window to pin"
// shows on the display, and Return closes it.
class PinAlertX11Test : public test::X11FolderFixture {
protected:
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };

    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        shots = std::string(binaryDir) + "/screenshots";
        std::filesystem::create_directories(shots);
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
            << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})";
        connection.emplace();
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        X11FolderFixture::TearDown();
    }

    bool logged(const std::string& prefix) const {
        std::ifstream in(folder.path() + "/local.umbrafold/Umbrafold.log");
        for (std::string line; std::getline(in, line);)
            if (line.find("] " + prefix) != std::string::npos)
                return true;
        return false;
    }
    static std::string output(const std::string& command) { return test::outputOf(command); }
    // The shown alert: a visible window titled "Nokto", smaller than the settings window would be.
    std::optional<Geometry> alertWindow() {
        std::istringstream ids(output("xdotool search --onlyvisible --name '^Nokto$' 2>/dev/null"));
        for (std::string id; ids >> id;) {
            std::istringstream shell(output("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
            Geometry g;
            for (std::string line; std::getline(shell, line);) {
                const auto eq = line.find('=');
                if (eq == std::string::npos)
                    continue;
                const std::string key = line.substr(0, eq);
                const int value = std::atoi(line.c_str() + eq + 1);
                if (key == "X") g.x = value;
                if (key == "Y") g.y = value;
                if (key == "WIDTH") g.width = value;
                if (key == "HEIGHT") g.height = value;
            }
            if (g.width > 100 && g.width < 700 && g.height > 50 && g.height < 400)
                return g;
        }
        return std::nullopt;
    }
    // How many different colours the alert's drawing holds: its text and icon on its background.
    std::size_t coloursInside(const Geometry& g) {
        const Image shot = test::screenshot(*connection);
        std::set<std::uint32_t> colours;
        for (int y = g.y + 2; y < g.y + g.height - 2; y += 2)
            for (int x = g.x + 2; x < g.x + g.width - 2; x += 2)
                colours.insert(test::rgbAt(shot, x, y));
        return colours.size();
    }

    std::optional<XConnection> connection;
    std::string shots;
    pid_t pid = -1;
};

TEST_F(PinAlertX11Test, PinningWithNoFrontWindowShowsTheAlert) {
    pid = test::ProgramRun::spawn({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    ASSERT_EQ(test::ProgramRun::exitStatus(test::ProgramRun::spawn({"nokto://pin"}), 10), 0);
    ASSERT_TRUE(test::waitUntil([&] { return logged("pin: no front window"); }, 5));

    std::optional<Geometry> alert;
    ASSERT_TRUE(test::waitUntil([&] { return (alert = alertWindow()).has_value(); }, 5)) << "no alert on screen";
    EXPECT_TRUE(test::waitUntil([&] { return coloursInside(*alert) > 8; }, 3)) << "the alert is drawn";
    test::run({"import", "-window", "root", shots + "/pin-alert.png"});

    ASSERT_EQ(test::run({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !alertWindow().has_value(); }, 5)) << "Return closes it";
}

} // namespace
} // anonymous namespace
} // namespace nokto
