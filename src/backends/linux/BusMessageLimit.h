#pragma once

#include "common/OutsideText.h"

#include <QDBusConnection>
#include <QString>

#include <string>

namespace nokto {

// The length of a text in UTF-8, as it came over the bus, counted without converting it.
qsizetype utf8Bytes(QStringView text);

// Whether a message's text is longer than another program may hand us, counted as UTF-8.
inline bool overBusTextLimit(const QString& text) {
    // Every UTF-16 unit is at least one byte of UTF-8: a long text is over without being counted.
    const auto limit = static_cast<qsizetype>(maxOutsideTextBytes);
    return text.size() > limit || utf8Bytes(text) > limit;
}

// A refused text as a log line names it: its length and first bytes. Only those bytes are converted.
std::string busTextSummary(const QString& text);

// libdbus stops reading a connection while more than 63 MB of received messages are alive, and Qt's D-Bus
// thread never starts it again when such a message dies on the main thread: one huge call would leave the
// connection deaf for good. The handlers refuse what is over the limit; the connection itself reads on.
void keepBusReading(const QDBusConnection& bus);

} // namespace nokto
