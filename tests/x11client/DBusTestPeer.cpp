// A peer on the session bus for the real-desktop tests, in a process of its own.
// Usage:
//   nokto_dbus_peer screensaver            owns org.freedesktop.ScreenSaver and answers Inhibit/UnInhibit
//   nokto_dbus_peer inhibit REASON [SECS]  asks that owner for a lock; gives it back after SECS when given
// Both run until they are killed.
#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* service = "org.freedesktop.ScreenSaver";

int serveScreenSaver(DBusConnection* bus) {
    if (dbus_bus_request_name(bus, service, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    dbus_uint32_t nextCookie = 7;
    while (dbus_connection_read_write(bus, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            DBusMessage* reply = nullptr;
            if (dbus_message_is_method_call(message, service, "Inhibit")) {
                reply = dbus_message_new_method_return(message);
                dbus_uint32_t cookie = nextCookie++;
                dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
            } else if (dbus_message_is_method_call(message, service, "UnInhibit")) {
                reply = dbus_message_new_method_return(message);
            }
            if (reply) {
                dbus_connection_send(bus, reply, nullptr);
                dbus_message_unref(reply);
            }
            dbus_message_unref(message);
        }
    }
    return 0;
}

DBusMessage* call(const char* member) {
    return dbus_message_new_method_call(service, "/org/freedesktop/ScreenSaver", service, member);
}

int inhibit(DBusConnection* bus, const char* reason, double seconds) {
    DBusMessage* request = call("Inhibit");
    const char* application = "test";
    dbus_message_append_args(request, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, request, 2000, nullptr);
    dbus_message_unref(request);
    dbus_uint32_t cookie = 0;
    if (!reply || !dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID))
        return 3;
    dbus_message_unref(reply);
    std::printf("%u\n", cookie);
    std::fflush(stdout);
    if (seconds >= 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        DBusMessage* end = call("UnInhibit");
        dbus_message_append_args(end, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
        if (DBusMessage* done = dbus_connection_send_with_reply_and_block(bus, end, 2000, nullptr))
            dbus_message_unref(done);
        dbus_message_unref(end);
    }
    while (dbus_connection_read_write_dispatch(bus, -1)) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, nullptr);
    if (!bus || argc < 2)
        return 1;
    if (std::strcmp(argv[1], "screensaver") == 0)
        return serveScreenSaver(bus);
    if (std::strcmp(argv[1], "inhibit") == 0 && argc >= 3)
        return inhibit(bus, argv[2], argc >= 4 ? std::atof(argv[3]) : -1);
    return 1;
}
