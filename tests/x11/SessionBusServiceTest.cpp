/*
 * Runs the service on a real session bus inside the test process and calls it the way other copies
 * of the program would. The service answers on the test's own thread, so callers sit on a second
 * thread or in a child process while the test thread waits in waitUntil and keeps serving. A
 * service has to claim its name before calls can reach it, and gives the name up when it is
 * destroyed, which is why the tests scope their services tightly. URLs that are handed on land in
 * a vector, so a test can compare both the answer the caller got and what the handler received.
 */
#include "backends/linux/DisplayBusName.h"
#include "backends/linux/SessionBusService.h"
#include "common/Log.h"
#include "common/OutsideText.h"
#include "support/x11/TemporaryFolder.h"
#include "support/x11/X11Session.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace nokto::test {
namespace {
namespace session_bus_service_test {

class SessionBusServiceTest : public ::testing::Test {
protected:
    SessionBusServiceTest() { ensureApplication(); }
    // Qt keeps a named connection until it is disconnected, and connectToBus with the same name
    // would return the old one to the next test.
    ~SessionBusServiceTest() override { QDBusConnection::disconnectFromBus(clientName); }

    // Calls sendOpen as a second copy would, from its own connection; this thread keeps serving meanwhile.
    bool sendOpenFromSecondCopy(const std::string& url) {
        // A second call within the same test gets this same connection back, because the name is
        // still registered.
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, clientName);
        std::atomic<bool> finished = false;
        bool taken = false;
        // sendOpen waits for an answer that this thread has to give, so calling it here directly
        // would hold up its own reply.
        std::thread caller([&] {
            taken = SessionBusService::sendOpen(url, 3.0, client);
            finished = true;
        });
        waitUntil([&] { return finished.load(); });
        // Joins even if the wait ran out, since the thread writes to locals of this function. The
        // join also makes the plain bool taken readable without a race.
        caller.join();
        return taken;
    }

    // The error a second copy's Open gets back, empty when it was taken.
    std::string openErrorFromSecondCopy(const std::string& url) {
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, clientName);
        std::atomic<bool> finished = false;
        QDBusMessage reply;
        std::thread caller([&] {
            QDBusMessage call = QDBusMessage::createMethodCall("local.umbrafold", "/local/umbrafold", "local.umbrafold",
                                                               "Open");
            call << QString::fromStdString(url);
            // The 20 s limit is shorter than the 25 s wait below, so a call without an answer ends
            // by itself first. It then yields an error message, which is reported by name like a
            // refusal.
            reply = client.call(call, QDBus::Block, 20000);
            finished = true;
        });
        waitUntil([&] { return finished.load(); }, 25);
        caller.join();
        return reply.type() == QDBusMessage::ReplyMessage ? std::string() : reply.errorName().toStdString();
    }

    // Answers at once with the same uid whoever the sender is, so the test does not depend on the
    // bus for it.
    static SenderUidLookup lookupAnswering(uid_t uid) {
        return [uid](const QString&, SenderUidAnswer answer) { answer(uid); };
    }

    const QString clientName = QStringLiteral("nokto-test-second-copy");
    std::vector<std::string> opened;
    // Captures the fixture, so a service using it must be gone before the fixture is; those in the
    // test bodies are locals and are destroyed earlier.
    SessionBusService::OpenHandler record = [this](const std::string& url) { opened.push_back(url); };
};

TEST_F(SessionBusServiceTest, OnlyOurUsersCallsReachTheHandler) {
    const struct {
        const char* label;
        std::optional<uid_t> callerUid;
        bool taken;
    } cases[] = {
        {"our user", ::getuid(), true},
        {"another user", ::getuid() + 1, false},
        {"unknown caller", std::nullopt, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        opened.clear();
        const auto callerUid = entry.callerUid;
        // Made anew in each round: the service of the round before has released the name by then,
        // so claim can succeed again.
        SessionBusService service(record, QDBusConnection::sessionBus(),
                                  [callerUid](const QString&, SenderUidAnswer answer) { answer(callerUid); });
        ASSERT_TRUE(service.claim());
        EXPECT_EQ(sendOpenFromSecondCopy("nokto://settings"), entry.taken);
        // Delivers whatever is still queued, so a URL handed on after the reply would show up in
        // opened before the comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, entry.taken ? std::vector<std::string>{"nokto://settings"} : std::vector<std::string>{});
    }
}

TEST_F(SessionBusServiceTest, ASecondProcessHandsOverItsUrl) {
    SessionBusService service(record);
    ASSERT_TRUE(service.claim());
    QProcess second;
    // With --print-reply dbus-send waits for the answer and turns an error reply into a non-zero
    // exit code, which the checks below rely on.
    second.start("dbus-send", {"--session", "--print-reply", "--dest=local.umbrafold", "/local/umbrafold",
                               "local.umbrafold.Open", "string:nokto://focus?minutes=25"});
    // Polled instead of using waitForFinished, which would block this thread while the child waits
    // for the service on it.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"nokto://focus?minutes=25"});

    // The method takes a string, so a call with an integer must come back as an error.
    second.start("dbus-send", {"--session", "--print-reply", "--dest=local.umbrafold", "/local/umbrafold",
                               "local.umbrafold.Open", "int32:7"});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_NE(second.exitCode(), 0);
}

// A URL longer than any command is refused before it is kept or handed on, up to one of 70 MB (more than
// libdbus keeps alive while it reads); the log names it by its length and first bytes, and the service goes
// on serving. One at the limit is handed on, for the program to judge.
TEST_F(SessionBusServiceTest, ALongUrlIsRefusedBeforeItIsHandedOnAndTheNextUrlIsServed) {
    TemporaryFolder logs;
    // Set before the service exists, so that its refusals are written to the file read below.
    LogFile::configure(logs.path());
    SessionBusService service(record);
    ASSERT_TRUE(service.claim());
    const std::string atLimit = "nokto://" + std::string(maxOutsideTextBytes - 8, 'a');
    const struct {
        std::size_t length;
        std::string error;
    } cases[] = {
        {maxOutsideTextBytes, ""},
        {maxOutsideTextBytes + 1, "org.freedesktop.DBus.Error.LimitsExceeded"},
        {70 * 1024 * 1024, "org.freedesktop.DBus.Error.LimitsExceeded"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.length);
        EXPECT_EQ(openErrorFromSecondCopy("nokto://" + std::string(entry.length - 8, 'a')), entry.error);
    }
    EXPECT_EQ(openErrorFromSecondCopy("nokto://settings"), "");
    // Of the four URLs sent, the one at the limit and the short one are taken. Comparing the whole
    // vector then shows that neither refused URL reached the handler.
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, (std::vector<std::string>{atLimit, "nokto://settings"}));
    std::stringstream log;
    log << std::ifstream(LogFile::logPath()).rdbuf();
    // The quoted beginning is the 8-byte prefix and 32 letters, 40 bytes in all. The cast gives
    // both entries one type, as the braced list requires.
    for (const std::size_t length : {maxOutsideTextBytes + 1, std::size_t(70 * 1024 * 1024)})
        EXPECT_NE(log.str().find("session bus: refused Open: the URL is too long (" + std::to_string(length) +
                                 " bytes, beginning \"nokto://" + std::string(32, 'a') + "\"…)"),
                  std::string::npos)
            << log.str().substr(0, 2000);
    // A run of 1000 letters would mean that a long URL was written out beyond its quoted
    // beginning.
    EXPECT_EQ(log.str().find(std::string(1000, 'a')), std::string::npos);
}

TEST_F(SessionBusServiceTest, TheNameHasOneHolderAndNobodyAnswersWithoutIt) {
    EXPECT_FALSE(sendOpenFromSecondCopy("nokto://settings"));
    {
        SessionBusService first(record);
        ASSERT_TRUE(first.claim());
        // The rival needs its own connection, because the bus does not refuse a name to the
        // connection that already owns it.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "nokto-test-rival");
        {
            SessionBusService rival(record, other, lookupAnswering(::getuid()));
            EXPECT_FALSE(rival.claim());
        }
        QDBusConnection::disconnectFromBus("nokto-test-rival");
        // Neither the rival's failed claim nor its destruction may take the name away from the
        // first service.
        EXPECT_TRUE(sendOpenFromSecondCopy("nokto://settings"));
    }
    // Released with the service.
    EXPECT_FALSE(sendOpenFromSecondCopy("nokto://settings"));
    SessionBusService next(record);
    EXPECT_TRUE(next.claim());
}

// busctl and d-feet show what the service offers: its method and the tool's signals.
TEST_F(SessionBusServiceTest, IntrospectionListsTheMethodAndTheSignals) {
    SessionBusService service(record);
    ASSERT_TRUE(service.claim());
    QProcess busctl;
    busctl.start("busctl", {"--user", "introspect", "local.umbrafold", "/local/umbrafold"});
    // busctl asks the service itself for its description, so this thread has to keep serving until
    // the child ends.
    ASSERT_TRUE(waitUntil([&] { return busctl.state() == QProcess::NotRunning; }));
    const std::string out = busctl.readAllStandardOutput().toStdString();
    EXPECT_EQ(busctl.exitCode(), 0) << busctl.readAllStandardError().toStdString();
    for (const char* member : {".Open", ".status", ".news", ".claude", ".Introspect"})
        EXPECT_NE(out.find(member), std::string::npos) << member << "\n" << out;
    EXPECT_NE(out.find("method"), std::string::npos) << out;
    EXPECT_NE(out.find("signal"), std::string::npos) << out;
}

// Two copies on two displays share one session bus: each holds its display's name and takes the URLs sent
// to it; the plain name stays the first copy's.
TEST_F(SessionBusServiceTest, TwoDisplaysOnOneBusEachTakeTheirOwnURLs) {
    // A character that may not stand in the name becomes an underscore and its hexadecimal code:
    // ':' is 3a and '.' is 2e. So ":0" turns into "_3a0" after "display_", which gives the double
    // underscore.
    EXPECT_EQ(displayBusName(":0"), "local.umbrafold.display__3a0");
    EXPECT_EQ(displayBusName("host:10.0"), "local.umbrafold.display_host_3a10_2e0");
    SessionBusService first(record);
    // The plain name is still free here, so this claim takes it along with the display's name.
    ASSERT_TRUE(first.claim(":1"));
    EXPECT_TRUE(first.holdsPlainName());
    std::vector<std::string> secondOpened;
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "nokto-test-display-2");
    {
        SessionBusService second([&](const std::string& url) { secondOpened.push_back(url); }, other,
                                 lookupAnswering(::getuid()));
        // Succeeds although the plain name is taken: holding the display's own name is enough.
        ASSERT_TRUE(second.claim(":2"));
        EXPECT_FALSE(second.holdsPlainName());
        {
            // Uses the same connection as the second service, and the claim must fail even so.
            SessionBusService sameDisplay(record, other, lookupAnswering(::getuid()));
            EXPECT_FALSE(sameDisplay.claim(":2")) << "one copy per display";
        }

        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, clientName);
        std::atomic<int> finished = 0;
        std::thread caller([&] {
            EXPECT_TRUE(SessionBusService::sendOpen("nokto://pin", 3.0, client, displayBusName(":2")));
            EXPECT_TRUE(SessionBusService::sendOpen("nokto://away", 3.0, client, displayBusName(":1")));
            // Without a name argument the URL goes to the plain name, so it reaches the first
            // service. The sends run one after another on one thread, which fixes the order
            // expected in opened.
            EXPECT_TRUE(SessionBusService::sendOpen("nokto://dismiss", 3.0, client));
            finished = 1;
        });
        waitUntil([&] { return finished.load() == 1; });
        caller.join();
        ASSERT_TRUE(waitUntil([&] { return opened.size() == 2 && secondOpened.size() == 1; }));
        EXPECT_EQ(secondOpened, std::vector<std::string>{"nokto://pin"});
        EXPECT_EQ(opened, (std::vector<std::string>{"nokto://away", "nokto://dismiss"}));
    }
    // Comes after the block, so the services on this connection are destroyed before it is
    // dropped.
    QDBusConnection::disconnectFromBus("nokto-test-display-2");
}

} // namespace
} // anonymous namespace
} // namespace nokto::test
