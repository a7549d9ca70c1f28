#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace nokto {

// Answers the unix user behind a bus name (the sender of a message), or nothing when the bus cannot tell.
// Messages are trusted only when this answers our own user. The answer may come later, on the thread that
// asked: a handler of a bus message never waits on the bus.
using SenderUidAnswer = std::function<void(std::optional<uid_t>)>;
using SenderUidLookup = std::function<void(const QString& busName, SenderUidAnswer answer)>;

// Asks the bus daemon, which knows the credentials of every connection, without blocking. A sender that has
// already left is answered with the bus's own user, the only user a session bus admits.
SenderUidLookup busSenderUidLookup(const QDBusConnection& bus);

} // namespace nokto
