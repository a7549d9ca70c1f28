#pragma once

// A reply of the accessibility bus and the values read from it: object references, strings, attributes,
// extents, states and interface names. An error reply, or a value of another type, reads as none (or empty).

#include "backends/linux/XConnection.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nokto::atspi {

// The path AT-SPI gives for "no object".
inline constexpr const char* nullPath = "/org/a11y/atspi/null";

// An AT-SPI object: its application's bus name and its path there.
struct ObjectRef {
    std::string bus;
    std::string path;
    bool isNull() const { return bus.empty() || path.empty() || path == nullPath; }
};

// A reply, or how the call failed.
struct Reply {
    DBusMessage* message = nullptr;
    bool timedOut = false;
    bool gone = false;
    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    Reply(Reply&& o) noexcept : message(o.message), timedOut(o.timedOut), gone(o.gone) { o.message = nullptr; }
    ~Reply() {
        if (message)
            dbus_message_unref(message);
    }
    bool ok() const { return message && dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN; }
};

std::optional<std::string> replyString(const Reply& r);
// The object references of an array reply, the null ones left out.
std::vector<ObjectRef> replyObjects(const Reply& r);
std::optional<ObjectRef> replyObject(const Reply& r);
std::map<std::string, std::string> replyAttributes(const Reply& r);
// x, y, width, height of a GetExtents reply.
std::optional<RootRect> replyExtents(const Reply& r);
std::optional<std::int32_t> replyInt(const Reply& r);
// The EDITABLE bit of a GetState reply (two 32-bit words of state bits).
std::optional<bool> replyEditable(const Reply& r);
// The interface names of a GetInterfaces reply.
std::vector<std::string> replyStrings(const Reply& r);

} // namespace nokto::atspi
