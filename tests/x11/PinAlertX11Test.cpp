#include "support/CommandOutput.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/ShownWindows.h"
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

// xcb's XKB header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace nokto {
namespace {
namespace pin_alert_x11_test {

// Counts the server's bells, as XKB tells of each one rung by any client. A connection of its own, read only
// here: the program's connections hand their events to the event loop.
class BellCount {
public:
    BellCount() : m_connection(xcb_connect(nullptr, nullptr)) {
        xcb_connection_t* c = m_connection;
        std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id); xkb && xkb->present)
            m_eventBase = xkb->first_event;
        xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                              XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
        xcb_flush(c);
    }
    ~BellCount() { xcb_disconnect(m_connection); }
    BellCount(const BellCount&) = delete;
    BellCount& operator=(const BellCount&) = delete;

    int rung() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The byte after the code is the XKB event's own type.
            if (m_eventBase && (event->response_type & 0x7F) == *m_eventBase && event->pad0 == XCB_XKB_BELL_NOTIFY)
                ++m_rung;
            std::free(event);
        }
        return m_rung;
    }

private:
    xcb_connection_t* m_connection;
    std::optional<std::uint8_t> m_eventBase;
    int m_rung = 0;
};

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
        for (const test::ShownWindow& g : test::shownWindows("--name '^Nokto$'"))
            if (g.width > 100 && g.width < 700 && g.height > 50 && g.height < 400)
                return Geometry{g.x, g.y, g.width, g.height};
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

// Over the black the same pin, from its shortcut, rings the bell once and leaves the black up: no alert, and
// the chord's keys wake nothing.
TEST_F(PinAlertX11Test, ThePinShortcutOverTheBlackRingsTheBellOnceAndLeavesTheBlackUp) {
    pid = test::ProgramRun::spawn({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    ASSERT_EQ(test::ProgramRun::exitStatus(test::ProgramRun::spawn({"nokto://blackout"}), 10), 0);
    const auto black = [&] { return test::rgbAt(test::screenshot(*connection), 640, 400) == 0; };
    ASSERT_TRUE(test::waitUntil(black, 5));
    test::waitUntil([] { return false; }, 2.5); // past the grace after the black-out
    BellCount bells;

    ASSERT_EQ(test::run({"xdotool", "key", "ctrl+alt+super+p"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return bells.rung() > 0; }, 3)) << "the bell rings";
    test::waitUntil([] { return false; }, 1.5);
    EXPECT_EQ(bells.rung(), 1);
    EXPECT_TRUE(logged("pin: no front window (black up: a beep, no alert)"));
    EXPECT_FALSE(logged("dismissed")) << "the black stays up";
    EXPECT_TRUE(black());
    EXPECT_FALSE(alertWindow().has_value()) << "no alert over the black";
    test::run({"import", "-window", "root", shots + "/pin-shortcut-over-the-black.png"});
}

} // namespace
} // anonymous namespace
} // namespace nokto
