#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace nokto {

// Answers the unix user behind a bus name (the sender of a message), or nothing when the bus cannot tell.
// Messages are trusted only when this answers our own user.
using SenderUidLookup = std::function<std::optional<uid_t>(const QString& busName)>;

// Asks the bus daemon, which knows the credentials of every connection. A sender that has already left
// is answered with the bus's own user, the only user a session bus admits.
SenderUidLookup busSenderUidLookup(const QDBusConnection& bus);

} // namespace nokto
