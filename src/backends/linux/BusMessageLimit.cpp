#include "backends/linux/BusMessageLimit.h"

#include <dbus/dbus.h>

#include <climits>

namespace nokto {

void keepBusReading(const QDBusConnection& bus) {
    if (auto* connection = static_cast<DBusConnection*>(bus.internalPointer()))
        dbus_connection_set_max_received_size(connection, LONG_MAX);
}

} // namespace nokto
