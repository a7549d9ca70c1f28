#include "backends/linux/SessionSignals.h"
#include "support/x11/X11Session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

namespace nokto {
namespace {

QDBusMessage activeChanged(bool active) {
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                      QStringLiteral("org.freedesktop.ScreenSaver"),
                                                      QStringLiteral("ActiveChanged"));
    message << active;
    return message;
}

// Lock notices come from the screen saver that owns its bus name, and from nobody else.
TEST(SessionSignalsTest, LockNoticesComeOnlyFromTheScreenSaver) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    test::ensureApplication();
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screen-saver"));
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    ASSERT_TRUE(owner.isConnected() && impostor.isConnected());
    ASSERT_TRUE(owner.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    std::vector<WorkspaceEvent> events;
    SessionSignals session([&](WorkspaceEvent event) { events.push_back(event); });
    EXPECT_FALSE(session.isLocked());

    // The impostor's signal is through the bus before the owner speaks: a round trip of its own follows it.
    ASSERT_TRUE(impostor.send(activeChanged(true)));
    impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(owner.send(activeChanged(false)));
    ASSERT_TRUE(owner.send(activeChanged(true)));
    ASSERT_TRUE(owner.send(activeChanged(true)));
    ASSERT_TRUE(owner.send(activeChanged(false)));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (std::vector<WorkspaceEvent>{WorkspaceEvent::sessionUnlocked, WorkspaceEvent::sessionLocked,
                                                   WorkspaceEvent::sessionUnlocked}));
    EXPECT_EQ(session.isLocked(), false);
    owner.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

} // namespace
} // namespace nokto
