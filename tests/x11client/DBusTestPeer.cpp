// A peer on the session bus for the real-desktop tests, in a process of its own.
// Usage:
//   nokto_dbus_peer screensaver            owns org.freedesktop.ScreenSaver and answers Inhibit/UnInhibit
//   nokto_dbus_peer inhibit REASON [SECS]  asks that owner for a lock; gives it back after SECS when given
//   nokto_dbus_peer logind REASON [SECS]   owns org.freedesktop.login1 and lists one idle lock of its own
//                                          with REASON (run it on a bus standing in for the system bus); with
//                                          SECS, only from then on, told as logind tells it, and "locked" printed
// These run until they are killed.
//   nokto_dbus_peer flood NAME URL PER_SECOND SECS [BYTES]
//                                          calls Open(URL) on NAME at that pace for that long without waiting
//                                          for the answers, prints how many were sent and answered, and exits;
//                                          with BYTES, the URL is padded to that length
#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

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

constexpr const char* logindManager = "org.freedesktop.login1.Manager";

// ListInhibitors answered: (what, who, why, mode, uid, pid) of an idle lock of this process, or nothing.
DBusMessage* inhibitorsReply(DBusMessage* call, const char* reason, bool locked) {
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter top;
    DBusMessageIter array;
    dbus_message_iter_init_append(reply, &top);
    dbus_message_iter_open_container(&top, DBUS_TYPE_ARRAY, "(ssssuu)", &array);
    if (locked) {
        DBusMessageIter entry;
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        const char* texts[] = {"sleep:idle", "test", reason, "block"};
        for (const char* text : texts)
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &text);
        const dbus_uint32_t numbers[] = {dbus_uint32_t(getuid()), dbus_uint32_t(getpid())};
        for (const dbus_uint32_t& number : numbers)
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_UINT32, &number);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(&top, &array);
    return reply;
}

// PropertiesChanged of the manager with its new BlockInhibited, as logind sends when an inhibitor starts.
void tellInhibitorsChanged(DBusConnection* bus) {
    DBusMessage* signal =
        dbus_message_new_signal("/org/freedesktop/login1", "org.freedesktop.DBus.Properties", "PropertiesChanged");
    DBusMessageIter top;
    DBusMessageIter changed;
    DBusMessageIter entry;
    DBusMessageIter value;
    DBusMessageIter invalidated;
    dbus_message_iter_init_append(signal, &top);
    dbus_message_iter_append_basic(&top, DBUS_TYPE_STRING, &logindManager);
    dbus_message_iter_open_container(&top, DBUS_TYPE_ARRAY, "{sv}", &changed);
    dbus_message_iter_open_container(&changed, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* name = "BlockInhibited";
    const char* what = "sleep:idle";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &value);
    dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &what);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(&changed, &entry);
    dbus_message_iter_close_container(&top, &changed);
    dbus_message_iter_open_container(&top, DBUS_TYPE_ARRAY, "s", &invalidated);
    dbus_message_iter_close_container(&top, &invalidated);
    dbus_connection_send(bus, signal, nullptr);
    dbus_connection_flush(bus);
    dbus_message_unref(signal);
}

int serveLogind(DBusConnection* bus, const char* reason, double lockAfter) {
    if (dbus_bus_request_name(bus, "org.freedesktop.login1", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    const auto lockAt = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                               std::chrono::duration<double>(std::max(lockAfter, 0.0)));
    bool locked = lockAfter <= 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lockAt - std::chrono::steady_clock::now());
        if (!dbus_connection_read_write(bus, locked ? -1 : int(std::max<std::int64_t>(left.count(), 0))))
            return 0;
        if (!locked && std::chrono::steady_clock::now() >= lockAt) {
            locked = true;
            tellInhibitorsChanged(bus);
            std::printf("locked\n");
            std::fflush(stdout);
        }
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            // Any other call is refused at once, as a service without that method would.
            DBusMessage* reply = nullptr;
            if (dbus_message_is_method_call(message, logindManager, "ListInhibitors"))
                reply = inhibitorsReply(message, reason, locked);
            else if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL)
                reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not served here");
            if (reply) {
                dbus_connection_send(bus, reply, nullptr);
                dbus_message_unref(reply);
            }
            dbus_message_unref(message);
        }
    }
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

// Reads whatever answers have come, without waiting; their count.
long takeAnswers(DBusConnection* bus) {
    long answers = 0;
    dbus_connection_read_write(bus, 0);
    while (DBusMessage* message = dbus_connection_pop_message(bus)) {
        const int type = dbus_message_get_type(message);
        answers += type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR;
        dbus_message_unref(message);
    }
    return answers;
}

int flood(DBusConnection* bus, const char* name, const std::string& padded, long perSecond, double seconds) {
    const char* url = padded.c_str();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long sent = 0;
    long answered = 0;
    // In steps of a millisecond, each with its share of the calls.
    for (auto step = start; step < end; step += std::chrono::milliseconds(1)) {
        const long due = static_cast<long>(std::chrono::duration<double>(step - start).count() * perSecond);
        for (; sent < due; ++sent) {
            DBusMessage* open = dbus_message_new_method_call(name, "/local/umbrafold", "local.umbrafold", "Open");
            dbus_message_append_args(open, DBUS_TYPE_STRING, &url, DBUS_TYPE_INVALID);
            dbus_connection_send(bus, open, nullptr);
            dbus_message_unref(open);
        }
        answered += takeAnswers(bus);
        std::this_thread::sleep_until(step);
    }
    dbus_connection_flush(bus);
    answered += takeAnswers(bus);
    std::printf("sent %ld answered %ld\n", sent, answered);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, nullptr);
    if (!bus || argc < 2)
        return 1;
    if (std::strcmp(argv[1], "screensaver") == 0)
        return serveScreenSaver(bus);
    if (std::strcmp(argv[1], "flood") == 0 && argc >= 6) {
        std::string url = argv[3];
        if (argc >= 7)
            url.resize(std::max<std::size_t>(url.size(), std::strtoul(argv[6], nullptr, 10)), 'x');
        return flood(bus, argv[2], url, std::atol(argv[4]), std::atof(argv[5]));
    }
    if (std::strcmp(argv[1], "logind") == 0 && argc >= 3)
        return serveLogind(bus, argv[2], argc >= 4 ? std::atof(argv[3]) : 0);
    if (std::strcmp(argv[1], "inhibit") == 0 && argc >= 3)
        return inhibit(bus, argv[2], argc >= 4 ? std::atof(argv[3]) : -1);
    return 1;
}
