/*
 * Checks how desktop settings read over D-Bus become appearance flags, with a fake service
 * answering from a table. The fake sits on a bus connection of its own and serves both the
 * portal's path and the power service's path. The table, the objects and the service names are set
 * up before the appearance object is made; the test then waits for it to settle, compares the
 * flags, and sends a change signal to see them follow. Another test registers no service and
 * expects every flag off.
 */
#include "backends/linux/LinuxAppearance.h"
#include "support/x11/X11Session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <map>

namespace nokto {
namespace {
namespace linux_appearance_test {

// A settings portal and a power-profiles service on the test's private session bus, answering from a table.
class FakeDesktopSettings final : public QDBusVirtualObject {
public:
    std::map<QString, QVariant> values; // "group key" → value; "ActiveProfile" for the power profile

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Read carries group and key, which are joined: "org.gnome.desktop.interface" and
        // "enable-animations" give "org.gnome.desktop.interface enable-animations". Get carries
        // interface and property, and only the property is looked up, as in "ActiveProfile".
        const QList<QVariant> args = message.arguments();
        QString key;
        if (message.member() == QLatin1String("Read") && args.size() == 2)
            key = args[0].toString() + QLatin1Char(' ') + args[1].toString();
        else if (message.member() == QLatin1String("Get") && args.size() == 2)
            key = args[1].toString();
        const auto found = values.find(key);
        if (found == values.end()) {
            // An unknown key still gets a reply, since a caller left without one would wait for
            // its timeout. Returning true tells Qt that the message has been dealt with.
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), key));
            return true;
        }
        // The portal wraps a value twice, as older portals do; the properties interface once.
        const QVariant once = QVariant::fromValue(QDBusVariant(found->second));
        connection.send(message.createReply(message.member() == QLatin1String("Read")
                                                ? QVariant::fromValue(QDBusVariant(once))
                                                : once));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

class LinuxAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips only when no bus address is set either. With an address set but no connection, the
        // tests run and fail instead of being passed over.
        if (!QDBusConnection::sessionBus().isConnected() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        test::ensureApplication();
    }
};

TEST_F(LinuxAppearanceTest, WithNoSourceAnsweringEveryFlagReadsOff) {
    LinuxAppearance appearance(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    // Before the answers are in, flags could be off merely because nothing has been read yet.
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasSettled(); }));
    EXPECT_EQ(appearance.flags(), AppearanceFlags{});
}

TEST_F(LinuxAppearanceTest, ReadsTheDesktopsSettingsAndFollowsTheirChanges) {
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-settings"));
    FakeDesktopSettings settings;
    // This setting runs opposite to its flag: animations disabled means reduceMotion is true.
    settings.values[QStringLiteral("org.gnome.desktop.interface enable-animations")] = false;
    settings.values[QStringLiteral("org.gnome.desktop.a11y.interface high-contrast")] = true;
    settings.values[QStringLiteral("ActiveProfile")] = QStringLiteral("power-saver");
    // Objects are registered before the names, so whoever finds a name on the bus finds its object
    // ready to answer.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/net/hadess/PowerProfiles"), &settings));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(service.registerService(QStringLiteral("net.hadess.PowerProfiles")));

    LinuxAppearance appearance(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasSettled(); }));
    EXPECT_EQ(appearance.flags(), (AppearanceFlags{.reduceMotion = true, .increaseContrast = true, .lowPower = true}));

    int notices = 0;
    appearance.onChange([&notices] { ++notices; });
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    // The table still says false, so reduceMotion can only turn off through the value carried by
    // the signal, not by reading the setting again.
    changed << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
            << QVariant::fromValue(QDBusVariant(true));
    ASSERT_TRUE(service.send(changed));
    EXPECT_TRUE(test::waitUntil([&] { return notices == 1; }));
    EXPECT_FALSE(appearance.flags().reduceMotion);
    // A change to one setting must leave the flags of the others as they were.
    EXPECT_TRUE(appearance.flags().increaseContrast);

    // The fake is a local object, so its names and paths are withdrawn before it goes out of
    // scope.
    service.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    service.unregisterService(QStringLiteral("net.hadess.PowerProfiles"));
    service.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    service.unregisterObject(QStringLiteral("/net/hadess/PowerProfiles"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-settings"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
