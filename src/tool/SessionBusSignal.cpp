// The one signal duskcmd sends, through libdbus on a private connection to the session bus.
#include "tool/SessionBusSignal.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace nokto {

namespace {

// A private connection has to be closed before its last reference is dropped; unreferencing alone
// is an error in libdbus.
struct ConnectionCloser {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// The connection, or why there is none.
Connection openSessionBus(std::string& problem) {
    const std::string address = sessionBusAddress();
    if (address.empty()) {
        problem = "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set and XDG_RUNTIME_DIR holds no bus)";
        return nullptr;
    }
    DBusError error;
    // libdbus needs the error initialised before it is passed on, and the message test below
    // relies on it starting out null.
    dbus_error_init(&error);
    Connection connection(dbus_connection_open_private(address.c_str(), &error));
    // Opening only connects the socket. The bus accepts no signal from a client until it has
    // registered, so a failed registration counts as no connection.
    if (connection && !dbus_bus_register(connection.get(), &error))
        connection.reset();
    if (!connection)
        problem = "cannot reach the session bus at " + address + " (" +
                  (error.message ? validUtf8(error.message) : std::string("no reason given")) + ")";
    // Freed after the problem text has copied the message out of it.
    dbus_error_free(&error);
    // Stops libdbus from ending the process if the bus goes away, so the caller still gets to
    // report the result.
    if (connection)
        dbus_connection_set_exit_on_disconnect(connection.get(), false);
    return connection;
}

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The narrowed ranges shut out overlong forms (after E0 and F0), surrogates (after ED) and
    // values above U+10FFFF (after F4).
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else return 0;
    // The length test comes first so that no byte past the end is read: E2 82 at the end of the
    // text needs three bytes, has two, and yields 0.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    // A leftover plain file or directory named "bus" does not count; it must be a socket.
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    // Bytes with a meaning in a bus address, such as a comma, have to be escaped;
    // /run/user/1000/bus passes unchanged. libdbus allocates the result, hence dbus_free once it
    // is copied.
    char* escaped = dbus_address_escape_value(socket.c_str());
    const std::string address = std::string("unix:path=") + (escaped ? escaped : "");
    dbus_free(escaped);
    return address;
}

std::string validUtf8(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = utf8SequenceLength(text, at)) {
            result.append(text, at, length);
            at += length;
        } else {
            result += "\xEF\xBF\xBD";
            // Skips one byte, not the length the lead byte promised, so valid text after it
            // survives: E2 41 becomes U+FFFD followed by "A".
            ++at;
        }
    }
    return result;
}

std::optional<std::string> sendSessionBusSignal(const std::string& member, const std::string& payload) {
    std::string problem;
    const Connection connection = openSessionBus(problem);
    if (!connection)
        return problem;
    const Message message(dbus_message_new_signal("/local/umbrafold", "local.umbrafold", member.c_str()));
    const std::string text = validUtf8(payload);
    // libdbus takes the address of a string pointer, so both the pointer and the text behind it
    // must live until the append. It also requires valid UTF-8, hence the conversion first.
    const char* argument = text.c_str();
    // A successful send only queues the message.
    if (!message || !dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID) ||
        !dbus_connection_send(connection.get(), message.get(), nullptr))
        return "the signal could not be sent (out of memory)";
    // The flush is the whole wait: once the signal is written to the bus, the bus delivers it without us.
    dbus_connection_flush(connection.get());
    return std::nullopt;
}

} // namespace nokto
