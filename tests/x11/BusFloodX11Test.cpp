#include "backends/linux/DisplayBusName.h"
#include "support/x11/ProgramX11Fixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace bus_flood_x11_test {

using test::TestClient;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// A caller on the session bus that sends Open calls at a steady pace without waiting for their answers, as
// a hostile or broken script would; ended (and collected) when this goes away.
class FloodingCaller {
public:
    FloodingCaller(const std::string& busName, long perSecond, double seconds) {
        const std::string peer =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nokto_dbus_peer").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string rate = std::to_string(perSecond);
            const std::string time = std::to_string(seconds);
            ::execl(peer.c_str(), peer.c_str(), "flood", busName.c_str(), "nokto://no-such-command", rate.c_str(),
                    time.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~FloodingCaller() {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FloodingCaller(const FloodingCaller&) = delete;
    FloodingCaller& operator=(const FloodingCaller&) = delete;

    bool running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// The program's resident memory in MB, from the kernel's own count.
std::optional<double> residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return std::nullopt;
}

// The program on the display under a flood of calls on the session bus: input still lifts the black at once,
// its memory stays small, and the log keeps its history.
class BusFloodX11Test : public test::ProgramX11Fixture {
protected:
    bool desktopShows() { return pixel(250, 220) == red && pixel(750, 320) == green; }
    bool allBlack() { return pixel(250, 220) == black && pixel(750, 320) == black && pixel(20, 780) == black; }

    long linesContaining(const std::string& text) const {
        std::stringstream log(logText());
        long count = 0;
        for (std::string line; std::getline(log, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }
};

TEST_F(BusFloodX11Test, APointerMoveLiftsTheBlackWithinASecondWhileTenThousandCallsASecondArrive) {
    TestClient first(red, {100, 120, 300, 200}, "first");
    TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));
    startProgram();
    ASSERT_TRUE(blackOutThroughURL([&] { return allBlack(); })) << logText();

    // Fifteen seconds of it; the move comes a third in, once a backlog would have had time to pile up.
    FloodingCaller flood(displayBusName(std::getenv("DISPLAY")), 10'000, 15.0);
    ASSERT_TRUE(flood.running());
    const auto floodStart = SteadyClock::now();
    const auto waitIntoFlood = [&](int milliseconds) {
        test::waitUntil([&] { return SteadyClock::now() - floodStart > std::chrono::milliseconds(milliseconds); },
                        milliseconds / 1000.0 + 1);
    };
    waitIntoFlood(5000);
    ASSERT_TRUE(allBlack()) << "the flood alone must not lift the black";

    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return desktopShows(); }, 1.0)) << logText().substr(0, 4000);
    test::keepScreenshot("bus-flood-lifted-by-pointer.png");

    // Memory at its peak, while the flood goes on and until a second after it is over.
    double peak = 0;
    test::waitUntil(
        [&] {
            peak = std::max(peak, residentMegabytes(pid).value_or(0));
            return SteadyClock::now() - floodStart > std::chrono::milliseconds(16'000);
        },
        12);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 100.0);

    // The flood is counted, not written out: the start of the run is still in the log.
    EXPECT_TRUE(logged("started; monitors: "));
    EXPECT_GT(linesContaining("session bus: refused a call: ") + linesContaining("url automation ignored"), 0);
    EXPECT_LT(linesContaining("session bus: refused a call: "), 200) << logText().substr(0, 4000);
    EXPECT_LT(linesContaining("url automation ignored"), 200);
    EXPECT_GE(linesContaining(" … and "), 1);
    EXPECT_FALSE(logContains("not our user"));
}

} // namespace bus_flood_x11_test
} // namespace
} // namespace nokto
