#include "backends/linux/EarlyHandover.h"

#include "common/ProductInfo.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace nokto {

namespace {

constexpr int handoverTimeoutMs = 3000;
constexpr const char* handoverObjectPath = "/local/umbrafold";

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

Connection openSessionBus() {
    const std::string address = EarlyHandover::sessionBusAddress();
    if (address.empty())
        return nullptr;
    DBusError error;
    dbus_error_init(&error);
    Connection connection(dbus_connection_open_private(address.c_str(), &error));
    if (connection && !dbus_bus_register(connection.get(), &error))
        connection.reset();
    dbus_error_free(&error);
    if (connection)
        dbus_connection_set_exit_on_disconnect(connection.get(), false);
    return connection;
}

// Sends `call` and answers its reply; null when it failed or timed out.
Message handoverCall(DBusConnection* bus, DBusMessage* call) {
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(bus, call, handoverTimeoutMs, &error));
    dbus_error_free(&error);
    return reply;
}

std::optional<pid_t> nameOwnerPid(DBusConnection* bus) {
    Message call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "GetConnectionUnixProcessID"));
    const char* name = ProductInfo::bundleIdentifier;
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return std::nullopt;
    const Message reply = handoverCall(bus, call.get());
    dbus_uint32_t pid = 0;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID) || pid == 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Only a copy that already runs may answer: the bus must not start one.
bool sendOpen(DBusConnection* bus, const std::string& url) {
    Message call(dbus_message_new_method_call(ProductInfo::bundleIdentifier, handoverObjectPath,
                                              ProductInfo::bundleIdentifier, "Open"));
    const char* text = url.c_str();
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
        return false;
    dbus_message_set_auto_start(call.get(), false);
    const Message reply = handoverCall(bus, call.get());
    return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

} // namespace

std::string EarlyHandover::sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    char* escaped = dbus_address_escape_value(socket.c_str());
    const std::string address = std::string("unix:path=") + (escaped ? escaped : "");
    dbus_free(escaped);
    return address;
}

EarlyHandover::Outcome EarlyHandover::handOver(const std::vector<std::string>& urls,
                                               const std::function<bool(pid_t)>& onOurDisplay) {
    Outcome outcome;
    // The bus takes only UTF-8 text; anything else is left to the full start-up, which cleans it.
    for (const std::string& url : urls)
        if (!dbus_validate_utf8(url.c_str(), nullptr) || url.find('\0') != std::string::npos)
            return outcome;
    const Connection bus = openSessionBus();
    if (!bus)
        return outcome;
    const std::optional<pid_t> owner = nameOwnerPid(bus.get());
    if (!owner || !onOurDisplay(*owner))
        return outcome;
    outcome.owner = *owner;
    // No URL: the running copy is asked to show itself.
    const std::vector<std::string> sent = urls.empty() ? std::vector<std::string>{""} : urls;
    for (const std::string& url : sent) {
        if (!sendOpen(bus.get(), url))
            return outcome;
        if (!url.empty())
            outcome.handed.push_back(url);
    }
    outcome.handedOver = true;
    return outcome;
}

} // namespace nokto
