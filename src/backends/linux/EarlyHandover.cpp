#include "backends/linux/EarlyHandover.h"

#include "common/ProductInfo.h"
#include "common/SharedLibrary.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace nokto {

namespace {

constexpr int handoverTimeoutMs = 3000;
constexpr const char* handoverObjectPath = "/local/umbrafold";

// libdbus's functions the hand-over calls. The front opens the library only when a copy may be there to take
// the launch: a first launch loads neither it nor the libraries it brings before it runs the program.
#define NOKTO_HANDOVER_DBUS_FUNCTIONS(X)                                                                       \
    X(address_escape_value) X(bus_register) X(connection_close) X(connection_open_private)                     \
    X(connection_send_with_reply_and_block) X(connection_set_exit_on_disconnect) X(connection_unref)           \
    X(error_free) X(error_init) X(free) X(message_append_args) X(message_get_args) X(message_get_type)         \
    X(message_new_method_call) X(message_set_auto_start) X(message_unref) X(validate_utf8)

struct HandoverDBus {
#define NOKTO_HANDOVER_DBUS_MEMBER(name) decltype(&::dbus_##name) name = nullptr;
    NOKTO_HANDOVER_DBUS_FUNCTIONS(NOKTO_HANDOVER_DBUS_MEMBER)
#undef NOKTO_HANDOVER_DBUS_MEMBER
};

bool bindHandoverDBus(SharedLibrary& library, HandoverDBus& f) {
#define NOKTO_HANDOVER_DBUS_BIND(name) library.bind(f.name, "dbus_" #name) &&
    return NOKTO_HANDOVER_DBUS_FUNCTIONS(NOKTO_HANDOVER_DBUS_BIND) true;
#undef NOKTO_HANDOVER_DBUS_BIND
}

// Null, logged, when the library cannot be opened: the full start-up then decides.
const HandoverDBus* handoverDBus() {
    static const HandoverDBus* const functions =
        openForProcess<HandoverDBus>("libdbus-1.so.3", "session bus library (libdbus)", bindHandoverDBus);
    return functions;
}

// The library's functions once handOver has opened it.
const HandoverDBus& dbusCalls() { return *handoverDBus(); }

struct ConnectionCloser {
    void operator()(DBusConnection* connection) const {
        dbusCalls().connection_close(connection);
        dbusCalls().connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbusCalls().message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

Connection openSessionBus() {
    const std::string address = EarlyHandover::sessionBusAddress();
    if (address.empty())
        return nullptr;
    DBusError error;
    dbusCalls().error_init(&error);
    Connection connection(dbusCalls().connection_open_private(address.c_str(), &error));
    if (connection && !dbusCalls().bus_register(connection.get(), &error))
        connection.reset();
    dbusCalls().error_free(&error);
    if (connection)
        dbusCalls().connection_set_exit_on_disconnect(connection.get(), false);
    return connection;
}

// Sends `call` and answers its reply; null when it failed or timed out. A refusal by the running copy is kept
// in `refusal`.
Message handoverCall(DBusConnection* bus, DBusMessage* call, std::optional<std::string>* refusal = nullptr) {
    DBusError error;
    dbusCalls().error_init(&error);
    Message reply(dbusCalls().connection_send_with_reply_and_block(bus, call, handoverTimeoutMs, &error));
    if (refusal && error.name && std::string(error.name) == handoverRefusedError)
        *refusal = error.message ? error.message : "";
    dbusCalls().error_free(&error);
    return reply;
}

std::optional<pid_t> nameOwnerPid(DBusConnection* bus) {
    Message call(dbusCalls().message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetConnectionUnixProcessID"));
    const char* name = ProductInfo::bundleIdentifier;
    if (!call || !dbusCalls().message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return std::nullopt;
    const Message reply = handoverCall(bus, call.get());
    dbus_uint32_t pid = 0;
    if (!reply || !dbusCalls().message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID) ||
        pid == 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Only a copy that already runs may answer: the bus must not start one.
bool sendOpen(DBusConnection* bus, const std::string& url, std::optional<std::string>& refusal) {
    Message call(dbusCalls().message_new_method_call(ProductInfo::bundleIdentifier, handoverObjectPath,
                                                     ProductInfo::bundleIdentifier, "Open"));
    const char* text = url.c_str();
    if (!call || !dbusCalls().message_append_args(call.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
        return false;
    dbusCalls().message_set_auto_start(call.get(), false);
    const Message reply = handoverCall(bus, call.get(), &refusal);
    return reply && dbusCalls().message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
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
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || !handoverDBus())
        return {};
    char* escaped = dbusCalls().address_escape_value(socket.c_str());
    const std::string address = std::string("unix:path=") + (escaped ? escaped : "");
    dbusCalls().free(escaped);
    return address;
}

EarlyHandover::Outcome EarlyHandover::handOver(const std::vector<std::string>& urls,
                                               const std::function<bool(pid_t)>& onOurDisplay) {
    Outcome outcome;
    if (!handoverDBus())
        return outcome;
    // The bus takes only UTF-8 text; anything else is left to the full start-up, which cleans it.
    for (const std::string& url : urls)
        if (!dbusCalls().validate_utf8(url.c_str(), nullptr) || url.find('\0') != std::string::npos)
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
        if (!sendOpen(bus.get(), url, outcome.refusal))
            return outcome;
        if (!url.empty())
            outcome.handed.push_back(url);
    }
    outcome.handedOver = true;
    return outcome;
}

} // namespace nokto
