#include "backends/linux/DisplayBusName.h"
#include "support/x11/ProgramX11Fixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <poll.h>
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
// a hostile or broken script would, each URL padded to `bytes` when given; ended (and collected) when this
// goes away.
class FloodingCaller {
public:
    FloodingCaller(const std::string& busName, long perSecond, double seconds, std::size_t bytes = 0) {
        const std::string peer =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nokto_dbus_peer").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string rate = std::to_string(perSecond);
            const std::string time = std::to_string(seconds);
            const std::string size = std::to_string(bytes);
            ::execl(peer.c_str(), peer.c_str(), "flood", busName.c_str(), "nokto://no-such-command", rate.c_str(),
                    time.c_str(), size.c_str(), static_cast<char*>(nullptr));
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

// Times a wake as the user sees it, without a screenshot in between: moves the pointer through XTest and
// waits for the program's black (its override-redirect windows that cover most of the screen) to be unmapped.
class WakeTimer {
public:
    WakeTimer() : m_c(xcb_connect(nullptr, nullptr)), m_screen(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data) {}
    ~WakeTimer() { xcb_disconnect(m_c); }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    // Milliseconds from the move to the last of the black unmapped; none when it stayed past `timeout`.
    std::optional<double> moveAndTime(std::chrono::milliseconds timeout) {
        std::set<xcb_window_t> black = mappedBlack();
        if (black.empty())
            return std::nullopt;
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (xcb_window_t window : black)
            xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
        // A round trip: the black watches before the move is made.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        const auto start = SteadyClock::now();
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 15, 25, 0);
        xcb_flush(m_c);
        while (!black.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + timeout - SteadyClock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()));
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                if ((event->response_type & 0x7F) == XCB_UNMAP_NOTIFY)
                    black.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
                std::free(event);
            }
        }
        return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    }

private:
    std::set<xcb_window_t> mappedBlack() {
        std::set<xcb_window_t> black;
        auto* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_screen->root), nullptr);
        if (!tree)
            return black;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
            auto* geometry = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, children[i]), nullptr);
            if (attributes && geometry && attributes->override_redirect &&
                attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width * 2 >= m_screen->width_in_pixels &&
                geometry->height * 2 >= m_screen->height_in_pixels)
                black.insert(children[i]);
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
        return black;
    }

    xcb_connection_t* m_c;
    xcb_screen_t* m_screen;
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

// Forty callers, each sending ten calls a second whose URL is a megabyte long, while the black shows: the
// program refuses each call before it keeps or hands on any of it, so the pointer still lifts the black at
// once, memory stays small and comes back, and the log names each refused URL by its length and first bytes,
// never whole.
TEST_F(BusFloodX11Test, CallsWithMegabyteArgumentsFromFortyCallersNeitherHoldUpTheWakeNorPileUpMemory) {
    constexpr std::size_t megabyte = 1024 * 1024;
    TestClient first(red, {100, 120, 300, 200}, "first");
    TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }));
    startProgram();
    ASSERT_TRUE(blackOutThroughURL([&] { return allBlack(); })) << logText();
    const double before = residentMegabytes(pid).value_or(0);
    ASSERT_GT(before, 0);

    std::vector<std::unique_ptr<FloodingCaller>> callers;
    for (int i = 0; i < 40; ++i)
        callers.push_back(std::make_unique<FloodingCaller>(displayBusName(std::getenv("DISPLAY")), 10, 8.0, megabyte));
    const auto floodStart = SteadyClock::now();
    double peak = 0;
    const auto sinceFloodStart = [&] { return SteadyClock::now() - floodStart; };
    const auto watchMemoryUntil = [&](std::chrono::milliseconds end) {
        test::waitUntil(
            [&] {
                peak = std::max(peak, residentMegabytes(pid).value_or(0));
                return sinceFloodStart() > end;
            },
            20);
    };
    watchMemoryUntil(std::chrono::milliseconds(3000));
    ASSERT_TRUE(allBlack()) << "the flood alone must not lift the black";

    // Within a second even on a loaded machine; the figure printed below is what the budget of 100 ms is
    // held against.
    const std::optional<double> wakeMs = WakeTimer().moveAndTime(std::chrono::milliseconds(1000));
    ASSERT_TRUE(wakeMs) << "the pointer did not lift the black\n" << logText().substr(0, 4000);
    ASSERT_TRUE(test::waitUntil([&] { return desktopShows(); }, 1.0)) << logText().substr(0, 4000);
    test::keepScreenshot("bus-flood-big-arguments-lifted-by-pointer.png");

    watchMemoryUntil(std::chrono::milliseconds(9000));
    callers.clear();
    // Memory given back once the callers are gone and the bus has handed on what it still held: within 10 MB
    // of where it stood before.
    double after = 0;
    const bool settled = test::waitUntil(
        [&] {
            after = residentMegabytes(pid).value_or(0);
            peak = std::max(peak, after);
            return after > 0 && after <= before + 10.0;
        },
        5);
    std::printf("big-argument flood: wake %.1f ms, resident %.1f MB before, %.1f MB at peak, %.1f MB after\n",
                *wakeMs, before, peak, after);
    EXPECT_LT(peak, 100.0);
    EXPECT_TRUE(settled) << "resident " << after << " MB, " << before << " MB before the flood";

    // Each refusal names the URL's length and first bytes; the log never carries a URL whole.
    EXPECT_TRUE(logContains(std::to_string(megabyte) + " bytes")) << logText().substr(0, 4000);
    EXPECT_FALSE(logContains(std::string(1000, 'x')));
    EXPECT_TRUE(logged("started; monitors: "));
}

} // namespace bus_flood_x11_test
} // namespace
} // namespace nokto
