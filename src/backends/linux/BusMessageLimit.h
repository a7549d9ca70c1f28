#pragma once

#include <QDBusConnection>
#include <QString>

namespace nokto {

// The largest text a bus message may carry to us; a larger one is refused before any other work. A URL or a
// notification's payload is a few hundred bytes.
inline constexpr qsizetype maxBusTextBytes = 1024 * 1024;

// Whether a message's text is over the limit, counted as UTF-8 as it came over the bus.
inline bool overBusTextLimit(const QString& text) {
    // Every UTF-16 unit is at least one byte of UTF-8: a long text is over without being converted.
    return text.size() > maxBusTextBytes || text.toUtf8().size() > maxBusTextBytes;
}

// libdbus stops reading a connection while more than 63 MB of received messages are alive, and Qt's D-Bus
// thread never starts it again when such a message dies on the main thread: one huge call would leave the
// connection deaf for good. The handlers refuse what is over the limit; the connection itself reads on.
void keepBusReading(const QDBusConnection& bus);

} // namespace nokto
