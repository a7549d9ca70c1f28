// A messaging app for the real-desktop tests: one window of a known colour whose process sends its own
// launcher badge on the session bus, as such apps do.
//
// Usage: nokto_badge_client RRGGBB X Y WIDTH HEIGHT APPID
// Prints its window's id, then reads counts from standard input, one a line, and sends each as the
// `com.canonical.Unity.LauncherEntry` `Update` of "application://APPID.desktop" with "count-visible" true.
// The window's class is "badgeclient"/"BadgeClient". It runs until killed or its input ends.
#include <dbus/dbus.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Sends one Update with the body "sa{sv}": the application's URI, then a dictionary of properties.
// The result tells only that libdbus queued the message, not that a launcher received it.
bool sendBadge(DBusConnection* bus, const std::string& appId, long long count) {
    DBusMessage* signal =
        dbus_message_new_signal("/com/canonical/unity/launcherentry/1", "com.canonical.Unity.LauncherEntry", "Update");
    const std::string uri = "application://" + appId + ".desktop";
    // libdbus takes a string argument as the address of a char pointer, so the pointer needs a
    // variable of its own.
    const char* uriText = uri.c_str();
    DBusMessageIter args;
    dbus_message_iter_init_append(signal, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &uriText);
    DBusMessageIter dict;
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // Appends one key with its value wrapped in a variant. `type` and `signature` must name the
    // same type, `value` must point to storage of exactly that type, and the containers are closed
    // innermost first.
    const auto entry = [&dict](const char* key, int type, const char* signature, const void* value) {
        DBusMessageIter pair;
        DBusMessageIter variant;
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&pair, DBUS_TYPE_VARIANT, signature, &variant);
        dbus_message_iter_append_basic(&variant, type, value);
        dbus_message_iter_close_container(&pair, &variant);
        dbus_message_iter_close_container(&dict, &pair);
    };
    const dbus_int64_t value = count;
    // A D-Bus boolean is read from a 32-bit dbus_bool_t; the address of a C++ bool would offer too
    // few bytes.
    const dbus_bool_t visible = TRUE;
    entry("count", DBUS_TYPE_INT64, "x", &value);
    entry("count-visible", DBUS_TYPE_BOOLEAN, "b", &visible);
    dbus_message_iter_close_container(&args, &dict);
    const bool sent = dbus_connection_send(bus, signal, nullptr);
    // The main loop polls only X and standard input, so without the flush the signal could sit in
    // the queue until the next count.
    dbus_connection_flush(bus);
    dbus_message_unref(signal);
    return sent;
}

} // namespace

// Returns 2 for a wrong number of arguments, 1 when the bus or the X server can't be reached, and
// 0 once the loop ends.
int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s RRGGBB X Y WIDTH HEIGHT APPID\n", argv[0]);
        return 2;
    }
    const std::uint32_t colour = std::uint32_t(std::strtoul(argv[1], nullptr, 16));
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    const std::string appId = argv[6];

    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, nullptr);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!bus || xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // xcb expects the values in the order of their mask bits: the background pixel comes before
    // the event mask.
    const std::uint32_t values[] = {colour, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char* name = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    // This is the process that also holds the bus connection, so the window and the badge's sender
    // can be matched by pid.
    const std::uint32_t pid = std::uint32_t(getpid());
    if (atom)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::free(atom);
    const std::string title = "Badger";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(title.size()), title.data());
    // WM_CLASS is two strings, each with its own terminating zero. sizeof counts both, 24 bytes in
    // all, where strlen would stop after the first 11.
    static const char windowClass[] = "badgeclient\0BadgeClient";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof windowClass,
                        windowClass);
    xcb_size_hints_t hints{};
    // The 1 marks position and size as the user's choice, which window managers tend to respect.
    // Static gravity makes X and Y refer to the window itself and not to a frame around it. The
    // hints are set before mapping, when a manager reads them.
    xcb_icccm_size_hints_set_position(&hints, 1, x, y);
    xcb_icccm_size_hints_set_size(&hints, 1, width, height);
    xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
    xcb_icccm_set_wm_normal_hints(c, window, &hints);
    xcb_map_window(c, window);
    xcb_flush(c);
    std::printf("%u\n", window);
    // Standard output is buffered when it goes to a pipe, so a waiting reader would not see the id
    // without this.
    std::fflush(stdout);

    pollfd fds[] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    std::string pending;
    while (poll(fds, 2, -1) >= 0) {
        // One read of the socket can bring in several events, so all are taken; the events
        // themselves need no answer.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        if (xcb_connection_has_error(c))
            break;
        // A closed pipe may report POLLHUP without POLLIN. The read then returns 0 and ends the
        // loop.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                break;
            pending.append(buffer, std::size_t(got));
            // A read may stop in the middle of a line. From "3\n15\n7" the counts 3 and 15 are
            // sent, and "7" waits for the rest of its line. A line that isn't a number counts as
            // 0.
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                sendBadge(bus, appId, std::atoll(pending.substr(0, end).c_str()));
                pending.erase(0, end + 1);
            }
        }
    }
    xcb_disconnect(c);
    return 0;
}
