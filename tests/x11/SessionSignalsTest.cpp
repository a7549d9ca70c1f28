/*
 * Tests SessionSignals by itself, with callbacks that collect its events and log lines and with
 * bus connections chosen by each test. The system bus passed in decides the lock source: one that
 * cannot be reached leaves the screen saver on the session bus, one with logind makes logind the
 * source. The tests then send signals or ask logind to act, wait for the number of events to grow,
 * and compare the whole list, so a missing, repeated or misplaced event fails.
 */
#include "backends/linux/SessionSignals.h"
#include "support/x11/X11Session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace session_signals_test {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/test");

// The message is the same whoever sends it; only the connection it goes out on tells the owner
// from the impostor.
QDBusMessage activeChanged(bool active) {
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                      QStringLiteral("org.freedesktop.ScreenSaver"),
                                                      QStringLiteral("ActiveChanged"));
    message << active;
    return message;
}

// Asks the test session's stand-in for logind (see scripts/with-x11.sh) to act; true when it answered.
bool askLogind(const QString& path, const QString& interface, const QString& method,
               const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, path, interface, method);
    call.setArguments(arguments);
    // An error reply, or none within 2 seconds, has another message type and gives false.
    return QDBusConnection::systemBus().call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

bool logindAnswers() {
    const QDBusConnection bus = QDBusConnection::systemBus();
    // The order matters: interface() can be null on a bus that is not connected. This asks only
    // whether the name has an owner, not whether it replies.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(logindService);
}

// A system bus without logind: nothing listens at this address.
QDBusConnection noSystemBus() {
    // Qt does not throw when connecting fails; it returns a connection whose isConnected() is
    // false, which can still be passed on.
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/nokto-no-bus"),
                                         QStringLiteral("no-bus"));
}

// Without logind, lock notices come from the screen saver that owns its bus name, and from nobody else.
TEST(SessionSignalsTest, WithoutLogindLockNoticesComeOnlyFromTheScreenSaver) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    test::ensureApplication();
    // Each named connection is a peer of its own on the bus, apart from the sessionBus() that
    // SessionSignals listens on.
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screen-saver"));
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    ASSERT_TRUE(owner.isConnected() && impostor.isConnected());

    // Declared before the SessionSignals objects, whose callbacks hold references to these vectors
    // and so must not outlive them.
    std::vector<WorkspaceEvent> events;
    std::vector<std::string> lines;
    {
        // Nobody owns the name yet: whoever speaks for it is ignored.
        SessionSignals session([&](WorkspaceEvent event) { events.push_back(event); }, QDBusConnection::sessionBus(),
                               noSystemBus(), [&](const std::string& line) { lines.push_back(line); });
        // The source is already settled when the constructor returns.
        EXPECT_EQ(session.lockSource(), SessionSignals::LockSource::screenSaver);
        ASSERT_TRUE(impostor.send(activeChanged(true)));
        EXPECT_FALSE(test::waitUntil([&] { return !events.empty(); }, 0.5));
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "session lock: from the session bus's screen saver (logind does not answer)"}));
    }

    // The name gets its owner only after the first SessionSignals has gone out of scope, so just
    // the second one adds events from here on, to a list that is still empty.
    ASSERT_TRUE(owner.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    SessionSignals session([&](WorkspaceEvent event) { events.push_back(event); }, QDBusConnection::sessionBus(),
                           noSystemBus(), [](const std::string&) {});
    EXPECT_FALSE(session.isLocked());

    // The impostor's signal is through the bus before the owner speaks: a round trip of its own follows it.
    ASSERT_TRUE(impostor.send(activeChanged(true)));
    impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver"));
    // Starting with false makes the impostor visible: had its true been accepted, the list would
    // begin with sessionLocked. Of the owner's four signals, false gives unlocked, true gives
    // locked, the repeated true gives nothing and the last false gives unlocked, which makes three
    // events.
    ASSERT_TRUE(owner.send(activeChanged(false)));
    ASSERT_TRUE(owner.send(activeChanged(true)));
    ASSERT_TRUE(owner.send(activeChanged(true)));
    ASSERT_TRUE(owner.send(activeChanged(false)));
    // With >= an extra event does not stall the wait but shows up in the comparison below.
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 3; }));
    // The parentheses around the vector are needed because the preprocessor would split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(events, (std::vector<WorkspaceEvent>{WorkspaceEvent::sessionUnlocked, WorkspaceEvent::sessionLocked,
                                                   WorkspaceEvent::sessionUnlocked}));
    EXPECT_EQ(session.isLocked(), false);
    // Gives the name up and drops the connections by name, as Qt keeps named connections for the
    // whole process until told otherwise.
    owner.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

// With logind the lock is the session's: its Lock and Unlock signals, its LockedHint (read at start and
// followed), and the manager's PrepareForSleep for sleep and wake. The screen saver no longer counts.
TEST(SessionSignalsTest, LogindTellsTheLockAndSleepOfThisSession) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    test::ensureApplication();
    if (!logindAnswers())
        GTEST_SKIP() << "no logind on the system bus (run under scripts/with-x11.sh)";
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    // Set before SessionSignals exists, so the locked state can be known only by reading the hint,
    // not from a signal.
    ASSERT_TRUE(askLogind(sessionPath, session, QStringLiteral("SetLockedHint"), {true}));

    std::vector<WorkspaceEvent> events;
    std::vector<std::string> lines;
    SessionSignals sessionSignals([&](WorkspaceEvent event) { events.push_back(event); }, QDBusConnection::sessionBus(),
                           QDBusConnection::systemBus(), [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(sessionSignals.lockSource(), SessionSignals::LockSource::logind);
    // The state read at start makes no event: the first one counted below is the unlock that
    // follows.
    EXPECT_EQ(sessionSignals.isLocked(), true);
    ASSERT_TRUE(test::waitUntil([&] { return !lines.empty(); }));
    EXPECT_EQ(lines.front(), "session lock: from logind (session /org/freedesktop/login1/session/test)");

    // Each step waits for its own event before the next is sent, so every count belongs to one
    // cause: the cleared hint gives the first, the manager's LockSession the second and
    // UnlockSession the third.
    ASSERT_TRUE(askLogind(sessionPath, session, QStringLiteral("SetLockedHint"), {false}));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 1; }));
    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("LockSession"), {QStringLiteral("test")}));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("UnlockSession"), {QStringLiteral("test")}));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 3; }));
    // A screen saver's word does not count while logind answers.
    QDBusConnection::sessionBus().send(activeChanged(true));
    // Sleep and wake go out without a wait between them, so the comparison below also checks that
    // they arrive in order. A sessionLocked among the events would mean the screen saver had been
    // heard.
    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("EmitPrepareForSleep"), {true}));
    ASSERT_TRUE(askLogind(managerPath, manager, QStringLiteral("EmitPrepareForSleep"), {false}));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 5; }));
    EXPECT_EQ(events, (std::vector<WorkspaceEvent>{WorkspaceEvent::sessionUnlocked, WorkspaceEvent::sessionLocked,
                                                   WorkspaceEvent::sessionUnlocked, WorkspaceEvent::willSleep,
                                                   WorkspaceEvent::didWake}));
    // Sleep and wake leave the lock state alone, so it is still what UnlockSession made it.
    EXPECT_EQ(sessionSignals.isLocked(), false);
}

} // namespace
} // anonymous namespace
} // namespace nokto
