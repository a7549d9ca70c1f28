/*
 * Drives the accessibility switch of the real session bus over D-Bus and checks that an
 * AccessibilityStatusWatch agrees with it. The helpers build the raw Get, Set and
 * PropertiesChanged messages, so the switch is read and turned without going through the class
 * under test. The test needs an X display and a bus that answers for the switch, and is skipped
 * without either.
 */
#include "backends/linux/AccessibilityStatusWatch.h"
#include "support/x11/X11Session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <optional>

namespace nokto {
namespace {
namespace accessibility_status_watch_test {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString status = QStringLiteral("org.a11y.Status");

// Empty means no valid reply came within 2 seconds, which is not the same as a switch that is off.
std::optional<bool> readSwitch() {
    QDBusMessage get = QDBusMessage::createMethodCall(busService, busPath, properties, QStringLiteral("Get"));
    get << status << QStringLiteral("IsEnabled");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    return reply.isValid() ? std::optional<bool>(reply.value().variant().toBool()) : std::nullopt;
}

// Set takes its value as a D-Bus variant, hence the QDBusVariant around the bool. An error or a
// timeout gives false.
bool turnSwitch(bool on) {
    QDBusMessage set = QDBusMessage::createMethodCall(busService, busPath, properties, QStringLiteral("Set"));
    set << status << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    return QDBusConnection::sessionBus().call(set, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

// Carries the interface, the changed values and an empty list of invalidated names, as a genuine
// notice does, so that only its sender can tell it apart.
QDBusMessage switchAnnounced(bool on) {
    QDBusMessage changed = QDBusMessage::createSignal(busPath, properties, QStringLiteral("PropertiesChanged"));
    changed << status << QVariantMap{{QStringLiteral("IsEnabled"), on}} << QStringList();
    return changed;
}

// The desktop's accessibility switch, read once and followed as the accessibility bus announces it; a
// process that does not own the bus's name cannot turn it. The switch is left as it was found.
TEST(AccessibilityStatusWatchTest, FollowsTheBusAndNobodyElse) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    test::ensureApplication();
    const std::optional<bool> before = readSwitch();
    if (!before)
        GTEST_SKIP() << "no accessibility bus on the session bus";
    // On beforehand, so that a watch which merely starts as off fails the first check.
    ASSERT_TRUE(turnSwitch(true));

    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    ASSERT_TRUE(impostor.isConnected());
    {
        AccessibilityStatusWatch watch;
        EXPECT_TRUE(watch.isEnabled()) << "read at creation";

        ASSERT_TRUE(impostor.send(switchAnnounced(false)));
        // Passes only when the whole half second goes by with the watch still on.
        EXPECT_FALSE(test::waitUntil([&] { return !watch.isEnabled(); }, 0.5)) << "announced by an impostor";

        // Off comes first: the switch is already on, so turning it on would show no change.
        ASSERT_TRUE(turnSwitch(false));
        EXPECT_TRUE(test::waitUntil([&] { return !watch.isEnabled(); }));
        ASSERT_TRUE(turnSwitch(true));
        EXPECT_TRUE(test::waitUntil([&] { return watch.isEnabled(); }));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));

    // A session bus without an accessibility bus: off.
    QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/nokto-no-bus"),
                                                            QStringLiteral("no-bus"));
    EXPECT_FALSE(AccessibilityStatusWatch(nowhere).isEnabled());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));

    // There is a value to restore here, since an empty one skipped the test above.
    turnSwitch(*before);
}

} // namespace
} // anonymous namespace
} // namespace nokto
