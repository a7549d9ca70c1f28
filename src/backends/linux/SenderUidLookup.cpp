#include "backends/linux/SenderUidLookup.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>

namespace nokto {

SenderUidLookup busSenderUidLookup(const QDBusConnection& bus) {
    return [bus](const QString& busName) -> std::optional<uid_t> {
        QDBusConnectionInterface* daemon = bus.interface();
        if (!daemon || busName.isEmpty())
            return std::nullopt;
        const QDBusReply<uint> reply = daemon->serviceUid(busName);
        if (reply.isValid())
            return static_cast<uid_t>(reply.value());
        // A sender that posts and exits at once (the tool does) is often gone before we can ask about it.
        // A session bus admits only the user it runs as, so that user stands for a sender that has left.
        if (reply.error().name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") && busName.startsWith(':')) {
            const QDBusReply<uint> busUser = daemon->serviceUid(QStringLiteral("org.freedesktop.DBus"));
            if (busUser.isValid())
                return static_cast<uid_t>(busUser.value());
        }
        return std::nullopt;
    };
}

} // namespace nokto
