#include "backends/linux/DBusNotifications.h"
#include "common/OutsideText.h"
#include "support/NotificationsConformance.h"
#include "support/x11/X11Session.h"

#include <QCoreApplication>
#include <QProcess>

#include <unistd.h>

namespace nokto::test {
namespace {
namespace d_bus_notifications_test {

struct QtApplication {
    QtApplication() { ensureApplication(); }
};

// The real session bus. Other processes send with dbus-send; a sender of another user is played by making
// the uid lookup answer a different user, since the session bus admits only our own user's processes.
struct DBusNotificationsBackend {
    QtApplication qt;
    int lookups = 0;
    bool playStranger = false;
    DBusNotifications notifications{
        QDBusConnection::sessionBus(), [this](const QString& busName, SenderUidAnswer answer) {
            busSenderUidLookup(QDBusConnection::sessionBus())(busName, [this, answer](std::optional<uid_t> uid) {
                if (uid && playStranger)
                    uid = *uid + 1;
                ++lookups;
                answer(uid);
            });
        }};

    Notifications& bus() { return notifications; }
    uid_t ownUid() const { return ::getuid(); }

    // Sends the signal from a dbus-send process; returns once this process has checked its sender.
    void sendSignal(const std::string& name, const QStringList& arguments, Sender sender = Sender::ourUser) {
        playStranger = sender == Sender::otherUser;
        const int before = lookups;
        QStringList command = {"--session", "--type=signal", "/local/umbrafold", QString::fromStdString(name)};
        ASSERT_EQ(QProcess::execute("dbus-send", command + arguments), 0);
        EXPECT_TRUE(nokto::test::waitUntil([&] { return lookups > before; })) << "the signal never arrived";
        playStranger = false;
    }
    void sendFromOutside(const std::string& name, const std::string& payload, Sender sender) {
        sendSignal(name, {"string:" + QString::fromStdString(payload)}, sender);
    }
    bool waitUntil(const std::function<bool()>& done) { return nokto::test::waitUntil(done); }
    void settle() { QCoreApplication::processEvents(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(DBus, NotificationsConformance, DBusNotificationsBackend);

// A first argument that is not text arrives as a message without object, as the handlers take one.
TEST(DBusNotificationsTest, PayloadIsTheFirstTextArgumentOrNothing) {
    const struct {
        QStringList arguments;
        std::optional<std::string> delivered; // none: delivered as a message without text
    } cases[] = {
        {{}, ""},
        {{"string:first", "string:second"}, "first"},
        {{"int32:5"}, std::nullopt},
        {{"boolean:true", "string:late"}, std::nullopt},
    };
    DBusNotificationsBackend backend;
    std::vector<std::optional<std::string>> heard;
    backend.bus().observe("local.umbrafold.news", [&](const DistributedNotification& n) {
        heard.push_back(n.payloadIsText ? std::optional<std::string>(n.payload) : std::nullopt);
    });
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.arguments.join(' ').toStdString());
        heard.clear();
        backend.sendSignal("local.umbrafold.news", entry.arguments);
        backend.settle();
        EXPECT_EQ(heard, std::vector<std::optional<std::string>>{entry.delivered});
    }
}

TEST(DBusNotificationsTest, SignalsOfOtherInterfacesOrPathsAreNotOurs) {
    DBusNotificationsBackend backend;
    std::vector<std::string> heard;
    backend.bus().observe("local.umbrafold.news", [&](const DistributedNotification& n) { heard.push_back(n.payload); });
    for (const char* path : {"/elsewhere", "/local/umbrafold"}) {
        const QStringList command = {"--session", "--type=signal", path,
                                     path == std::string("/elsewhere") ? "local.umbrafold.news" : "other.place.news",
                                     "string:not ours"};
        ASSERT_EQ(QProcess::execute("dbus-send", command), 0);
    }
    backend.sendFromOutside("local.umbrafold.news", "ours", Sender::ourUser);
    backend.settle();
    EXPECT_EQ(heard, std::vector<std::string>{"ours"});
}

// A payload longer than any hook or status word is dropped before it is kept or its sender asked about,
// with a line naming its length and first bytes; one at the limit is delivered whole.
TEST(DBusNotificationsTest, APayloadOverTheLimitIsDroppedUnread) {
    DBusNotificationsBackend backend;
    std::vector<std::string> lines;
    backend.notifications.setLog([&](const std::string& line) { lines.push_back(line); });
    std::vector<std::string> heard;
    backend.bus().observe("local.umbrafold.claude", [&](const DistributedNotification& n) { heard.push_back(n.payload); });
    const std::string atLimit(maxOutsideTextBytes, 'e');
    for (const std::string& payload : {atLimit + "e", atLimit}) {
        const QStringList command = {"--session", "--type=signal", "/local/umbrafold", "local.umbrafold.claude",
                                     "string:" + QString::fromStdString(payload)};
        ASSERT_EQ(QProcess::execute("dbus-send", command), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }));
    backend.settle();
    EXPECT_EQ(heard, std::vector<std::string>{atLimit});
    EXPECT_EQ(backend.lookups, 1) << "the long one was dropped before its sender was asked about";
    EXPECT_EQ(lines, std::vector<std::string>{"notifications: dropped local.umbrafold.claude: the payload is too long "
                                              "(4097 bytes, beginning \"" + std::string(40, 'e') + "\"…)"});
}

} // namespace
} // anonymous namespace
} // namespace nokto::test
