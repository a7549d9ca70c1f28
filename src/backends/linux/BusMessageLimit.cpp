/*
 * Measures texts from the bus by their UTF-8 length, shortens them for log lines and raises a
 * connection's cap on received bytes.
 */
#include "backends/linux/BusMessageLimit.h"

#include <dbus/dbus.h>

#include <climits>

namespace nokto {

qsizetype utf8Bytes(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A surrogate pair is one character of four bytes, so its second unit is skipped; a
            // lone surrogate counts three. Units for "a", "é" and "€" add 1, 2 and 3.
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

std::string busTextSummary(const QString& text) {
    // Enough units for the bytes a summary shows, whatever their width.
    const QByteArray start = QStringView(text).left(64).toUtf8();
    return outsideTextSummary(std::string_view(start.constData(), static_cast<std::size_t>(start.size())),
                              static_cast<std::size_t>(utf8Bytes(text)));
}

void keepBusReading(const QDBusConnection& bus) {
    // Without an underlying libdbus connection there is nothing to set.
    if (auto* connection = static_cast<DBusConnection*>(bus.internalPointer()))
        dbus_connection_set_max_received_size(connection, LONG_MAX);
}

} // namespace nokto
