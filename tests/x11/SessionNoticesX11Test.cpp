/*
 * Runs the program inside the test process on an X11 desktop and feeds it notices from outside:
 * logind calls, a bus signal, DPMS, a workspace switch, pointer motion and news messages. Results
 * are read back from the log file, the controller's blackout state and pixels of the screen. Tests
 * that need the black first wait for a red client window to be painted, then call blackOut(), and
 * only then send the notice. The notices take effect asynchronously, so the checks poll with a
 * time limit.
 */
#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "common/Log.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <xcb/dpms.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace nokto {
namespace {
namespace session_notices_x11_test {

using test::TestClient;

// The client's colour differs from black, so one pixel inside it tells whether the window is
// visible or covered.
constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t black = 0x000000;

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");

// The program launched in-process on the real desktop, told of the session's lock, sleep, displays' power,
// workspace switches and the tool's news by the same sources a user's session has: logind (the test
// session's stand-in, see scripts/with-x11.sh), DPMS, the window manager and the session bus.
class SessionNoticesX11Test : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be tested here before desktop is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        LogFile::configure(folder.path() + "/logs");
        desktop->connection().setLogSink([](const std::string& line) { logLine(line); });
        desktop->platform().defaults.set("wakeEffect", Value("instant"));
    }
    void TearDown() override {
        // The base goes first, so anything logged while it closes down still meets the path set in
        // SetUp().
        X11DesktopFixture::TearDown();
        LogFile::configure("");
    }

    // Reads the whole file again on each call and looks for the text right after a "] ", so
    // "screen locked" finds a line that goes on with ": input is watched". A file that cannot be
    // opened yields no lines and so false.
    bool logged(const std::string& prefix) const {
        std::ifstream in(LogFile::logPath());
        for (std::string line; std::getline(in, line);)
            if (line.find("] " + prefix) != std::string::npos)
                return true;
        return false;
    }
    // Lines already in the log count too: if the text was written earlier in the same test, this
    // returns true at once. A test that expects the same line twice could not tell the second from
    // the first.
    bool waitForLine(const std::string& prefix, double seconds = 5) {
        return test::waitUntil([&] { return logged(prefix); }, seconds);
    }

    // Blacks out and waits until the black is on screen and input would count again.
    void blackOut() {
        controller->performBlackOutNow();
        ASSERT_TRUE(controller->isBlackShown());
        ASSERT_TRUE(test::waitUntil([&] { return wholeBlack(); }));
        // graceUntil is on the scale of the platform clock's uptime, so it is compared with that
        // and not with wall time. With graceUntil at 12.0 the wait ends once uptime passes 12.1.
        const Clock& clock = desktop->platform().clock;
        ASSERT_TRUE(test::waitUntil([&] { return clock.uptime() > controller->blackout.graceUntil + 0.1; }));
    }
    // Black over the client and in every corner of the screen.
    bool wholeBlack() {
        // One screenshot serves all the points, so they show the same moment.
        const Image shot = test::screenshot(desktop->connection());
        // The first point is the middle of the client. The corner points fit a 1280x800 screen, 5
        // pixels in from its last column and row: 1279 - 5 = 1274 and 799 - 5 = 794. Another
        // screen size needs other numbers.
        const std::pair<int, int> points[] = {{250, 220}, {5, 5}, {1274, 5}, {5, 794}, {1274, 794}, {640, 400}};
        for (const auto& [x, y] : points)
            if (test::rgbAt(shot, x, y) != black)
                return false;
        return true;
    }

    static bool askLogind(const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(logindService, path, interface, method);
        call.setArguments(arguments);
        // The call blocks for up to 2 seconds without running the Qt event loop, so tests look for
        // its effects in a wait afterwards.
        return QDBusConnection::systemBus().call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
    }
    static bool logindAnswers() {
        const QDBusConnection bus = QDBusConnection::systemBus();
        return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(logindService);
    }

    // Covers x 100 to 399 and y 120 to 319, which puts (250, 220), the pixel the tests read, at
    // its centre.
    const RootRect clientRoot{100, 120, 300, 200};
};

TEST_F(SessionNoticesX11Test, LockUnlockSleepAndWakeFromLogindWhileBlack) {
    if (!logindAnswers())
        GTEST_SKIP() << "no logind on the system bus (run under scripts/with-x11.sh)";
    TestClient client(red, clientRoot, "desk");
    // Once red has been seen here, black at this point later means the client was covered, not
    // that it was never drawn.
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    EXPECT_TRUE(waitForLine("session lock: from logind (session /org/freedesktop/login1/session/test)"));
    blackOut();

    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("LockSession"), {QStringLiteral("test")}));
    EXPECT_TRUE(waitForLine("screen locked: input is watched 4 times a second until it unlocks"));
    EXPECT_TRUE(controller->blackout.screenLocked);
    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("UnlockSession"), {QStringLiteral("test")}));
    EXPECT_TRUE(waitForLine("screen unlocked: black re-laid out"));
    EXPECT_FALSE(controller->blackout.screenLocked);
    // Unlocking must not lift the black: it stays shown and has to cover all the sampled points
    // again.
    EXPECT_TRUE(controller->isBlackShown());
    EXPECT_TRUE(test::waitUntil([&] { return wholeBlack(); }));
    test::keepScreenshot("black-after-unlock.png");

    // true announces the sleep and false the return from it, as in logind's PrepareForSleep
    // signal.
    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("EmitPrepareForSleep"), {true}));
    EXPECT_TRUE(waitForLine("displays asleep: the black rests (slow tick, no window scans)"));
    EXPECT_TRUE(controller->blackout.displaysAsleep);
    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("EmitPrepareForSleep"), {false}));
    EXPECT_TRUE(waitForLine("system did wake: black re-laid out"));
    EXPECT_FALSE(controller->blackout.displaysAsleep);
    EXPECT_TRUE(controller->isBlackShown());
    EXPECT_TRUE(test::waitUntil([&] { return wholeBlack(); }));
    test::keepScreenshot("black-after-system-wake.png");
}

TEST_F(SessionNoticesX11Test, AScreenSaverSignalFromAnotherProcessLocksNothing) {
    // A connection with a name of its own is separate from sessionBus() and has its own unique
    // address on the bus, so the signal arrives from a stranger.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    ASSERT_TRUE(impostor.isConnected());
    QDBusMessage active = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
    active << true;
    ASSERT_TRUE(impostor.send(active));
    // Passing takes the full second, since the wait has to run out. The log is checked besides the
    // flag because a lock that was set and cleared between two polls would still leave its line.
    EXPECT_FALSE(test::waitUntil([&] { return controller->blackout.screenLocked || logged("screen locked"); }, 1.0));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

TEST_F(SessionNoticesX11Test, DisplaysPowerFromDpms) {
    // The reply belongs to the xcb connection and must not be freed.
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(desktop->connection().raw(), &xcb_dpms_id);
    if (!dpms || !dpms->present) {
        // Without the extension the displays count as awake, said once.
        EXPECT_TRUE(waitForLine("x11: no DPMS extension; the displays count as awake"));
        EXPECT_EQ(desktop->platform().screens.displaysAsleep(), false);
        GTEST_SKIP() << "this X server offers no DPMS extension (Xvfb on Debian 12 does not)";
    }
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    blackOut();
    ASSERT_EQ(test::run({"xset", "dpms", "force", "off"}), 0);
    EXPECT_TRUE(waitForLine("displays asleep: the black rests (slow tick, no window scans)"));
    ASSERT_EQ(test::run({"xset", "dpms", "force", "on"}), 0);
    // Sleep by DPMS logs the same line as logind's sleep notice, but the wake lines differ:
    // "screens did wake" here, "system did wake" there.
    EXPECT_TRUE(waitForLine("screens did wake: black re-laid out"));
}

TEST_F(SessionNoticesX11Test, SwitchingTheDesktopWhileBlackRereadsTheLitWindows) {
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    blackOut();
    // wmctrl counts desktops from 0, so this goes to the second one and needs a window manager
    // with at least two.
    ASSERT_EQ(test::run({"wmctrl", "-s", "1"}), 0);
    EXPECT_TRUE(waitForLine("space changed while black: lit windows re-read"));
    EXPECT_TRUE(controller->isBlackShown());
    ASSERT_EQ(test::run({"wmctrl", "-s", "0"}), 0);
}

TEST_F(SessionNoticesX11Test, AnAbsolutePointerMoveWakesTheBlack) {
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    // Puts the pointer at a known place before the black comes up, so the later move to (900, 600)
    // is a real change of 260 pixels across and 200 down.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "640", "400"}), 0);
    blackOut();
    // Absolute positions only, as remote desktops and XTest-driven tools send them.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "900", "600"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isBlackShown(); }, 1.0));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
}

TEST_F(SessionNoticesX11Test, NewsMessagesWithoutTextOrNamingAnApp) {
    desktop->platform().defaults.set("wakeForMessages", Value(true));
    // dbus-send splits the last argument before the payload at its final dot: interface
    // local.umbrafold, member news. The payload is an integer to reach the branch for messages
    // without text.
    ASSERT_EQ(test::run({"dbus-send", "--session", "--type=signal", "/local/umbrafold", "local.umbrafold.news",
                         "int32:7"}),
              0);
    EXPECT_TRUE(waitForLine("notifications: local.umbrafold.news: the payload is not text; handled as a message "
                            "without one"));
    // This absence means something only after the wait above, which shows that the message has
    // been handled.
    EXPECT_FALSE(logged("news hook: "));
    ASSERT_EQ(test::run({"dbus-send", "--session", "--type=signal", "/local/umbrafold", "local.umbrafold.news",
                         "string:__nokto_hook__\tcom.example.Builder\tbuild done"}),
              0);
    // The payload's tabs part a marker, an app id and a text. The id shows up twice in the line,
    // before the brackets and inside them.
    EXPECT_TRUE(waitForLine("news hook: com.example.Builder [com.example.Builder] (build done)"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
