#include "backends/linux/SenderUidLookup.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariant>

namespace nokto {

namespace {

// The daemon answers at once; a bus that does not within this time is treated as unable to tell.
constexpr int uidLookupTimeoutMilliseconds = 5000;

// Asks the bus daemon for the unix user of a bus name; `done` gets the reply on this thread.
void askUnixUser(const QDBusConnection& bus, const QString& busName, std::function<void(const QDBusMessage&)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetConnectionUnixUser"));
    call << busName;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, uidLookupTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done = std::move(done)] {
        done(watcher->reply());
        watcher->deleteLater();
    });
}

std::optional<uid_t> uidOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    bool isNumber = false;
    const uint uid = reply.arguments().first().toUInt(&isNumber);
    return isNumber ? std::optional<uid_t>(static_cast<uid_t>(uid)) : std::nullopt;
}

} // namespace

SenderUidLookup busSenderUidLookup(const QDBusConnection& bus) {
    return [bus](const QString& busName, SenderUidAnswer answer) {
        if (busName.isEmpty() || !bus.isConnected()) {
            answer(std::nullopt);
            return;
        }
        askUnixUser(bus, busName, [bus, busName, answer](const QDBusMessage& reply) {
            if (const auto uid = uidOf(reply)) {
                answer(uid);
                return;
            }
            // A sender that posts and exits at once (the tool does) is often gone before we can ask about it.
            // A session bus admits only the user it runs as, so that user stands for a sender that has left.
            if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") &&
                busName.startsWith(':')) {
                askUnixUser(bus, QStringLiteral("org.freedesktop.DBus"),
                            [answer](const QDBusMessage& busUser) { answer(uidOf(busUser)); });
                return;
            }
            answer(std::nullopt);
        });
    };
}

} // namespace nokto
