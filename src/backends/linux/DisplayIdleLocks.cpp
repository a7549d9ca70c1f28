// The monitor runs on a thread of its own with two private session-bus connections: one becomes the monitor
// (it may send nothing afterwards), the other asks the bus for callers' process ids and for the ScreenSaver
// name's owner. The monitor sees the replies of that owner only, not every reply on the bus, so a busy
// desktop does not wake the thread for each of them; a monitor's rules are fixed, so when the name changes
// owner a new connection becomes the monitor for the new one. The records are read by the main thread under
// one lock.
#include "backends/linux/DisplayIdleLocks.h"

#include "backends/linux/FileAppearanceWatch.h"
#include "backends/linux/InhibitCallBook.h"
#include "backends/linux/MprisPlayers.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace nokto {

namespace {

constexpr const char* screenSaverName = "org.freedesktop.ScreenSaver";
constexpr int callTimeoutMs = 1000;
constexpr auto logindPeriod = std::chrono::seconds(2);
// logind tells when an inhibitor starts or stops (its BlockInhibited and DelayInhibited change) and the bus
// when logind comes or goes: while those notices are heard, the locks are read on them, and only now and then
// besides.
constexpr auto toldLogindPeriod = std::chrono::seconds(60);
constexpr const char* logindName = "org.freedesktop.login1";
// Without a system bus (a container, a bare X session) there is no logind to ask; looking for the bus again
// now and then picks it up should it come, without a failed connection every two seconds. Where its socket
// is watched, a bus that starts is seen making it, and the thread sleeps.
constexpr auto noSystemBusPeriod = std::chrono::seconds(30);
constexpr auto noSystemBusWatchedPeriod = std::chrono::minutes(10);

// The system bus's address as the environment names it now, or the standard one.
std::string systemBusAddress() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address && *address ? address : "unix:path=/var/run/dbus/system_bus_socket";
}

// The one socket the system bus's address names; empty for an address of another kind.
std::string systemBusSocketPath(const std::string& address) {
    const std::string prefix = "unix:path=";
    if (address.rfind(prefix, 0) != 0 || address.find_first_of(";%") != std::string::npos)
        return {};
    return address.substr(prefix.size(), address.find(',') - prefix.size());
}

// A reply to one blocking call; empty on any error.
DBusMessage* callBlocking(DBusConnection* connection, DBusMessage* call, int timeoutMs = callTimeoutMs) {
    if (!connection || !call)
        return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, timeoutMs, &error);
    dbus_error_free(&error);
    return reply;
}

DBusConnection* privateBus(DBusBusType type) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(type, &error);
    dbus_error_free(&error);
    if (connection)
        dbus_connection_set_exit_on_disconnect(connection, false);
    return connection;
}

// The system bus at `address`: the one whose socket is watched while it is out of reach (the library keeps
// the address it read first).
DBusConnection* systemBus(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (connection && !dbus_bus_register(connection, &error)) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
    dbus_error_free(&error);
    if (connection)
        dbus_connection_set_exit_on_disconnect(connection, false);
    return connection;
}

void closeBus(DBusConnection* connection) {
    if (!connection)
        return;
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

} // namespace

struct DisplayIdleLocks::Monitor {
    DBusConnection* monitor = nullptr;
    DBusConnection* query = nullptr;
    DBusConnection* system = nullptr;
    std::thread thread;
    std::atomic<bool> running{true};
    std::atomic<bool> monitoring{false};
    int stopSignal = -1; // an eventfd that ends the thread's wait at once

    // The monitor thread's own.
    std::string watchedOwner;                        // the name's owner whose replies are watched; "" for none
    std::optional<std::string> ownerMovedTo;         // a new owner told of, not watched yet
    std::unique_ptr<FileAppearanceWatch> systemBusWatch; // while the system bus is out of reach
    bool logindTells = false;                        // the system bus passes on logind's change notices

    // The session bus's media players, followed on the main thread.
    std::unique_ptr<MprisPlayers> players;

    mutable std::mutex lock;
    // The calls are the thread's alone, the locks are read by the main thread: all under the lock.
    InhibitCallBook screenSaverCalls;
    std::vector<DisplayIdleLock> logindLocks;
    std::function<void()> changed; // told from the thread, after the lock is let go

    // The thread's: the records just changed.
    void tellChanged() const {
        std::function<void()> tell;
        {
            std::lock_guard guard(lock);
            tell = changed;
        }
        if (tell)
            tell();
    }

    Monitor() {
        dbus_threads_init_default();
        query = privateBus(DBUS_BUS_SESSION);
        if (!query)
            return;
        monitor = monitorFor(screenSaverOwner());
        if (!monitor)
            return;
        // The name may have moved while the monitor was made: the next turn of the thread follows it.
        if (const std::string owner = screenSaverOwner(); owner != watchedOwner)
            ownerMovedTo = owner;
        stopSignal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopSignal < 0)
            return;
        monitoring = true;
        thread = std::thread([this] { run(); });
    }

    ~Monitor() {
        running = false;
        wakeThread();
        if (thread.joinable())
            thread.join();
        if (stopSignal >= 0)
            ::close(stopSignal);
        closeBus(monitor);
        closeBus(query);
        closeBus(system);
    }

    // The unique name that owns the ScreenSaver name now; "" when none does or the bus does not answer.
    std::string screenSaverOwner() {
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "GetNameOwner");
        const char* name = screenSaverName;
        dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusMessage* reply = callBlocking(query, call);
        dbus_message_unref(call);
        if (!reply)
            return {};
        const char* owner = nullptr;
        std::string result;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) && owner)
            result = owner;
        dbus_message_unref(reply);
        return result;
    }

    // A new connection that monitors the lock calls, the replies of `owner` (none while no one owns the
    // name) and the bus' own errors and name changes; null when the bus refuses.
    DBusConnection* monitorFor(const std::string& owner) {
        DBusConnection* connection = privateBus(DBUS_BUS_SESSION);
        if (!connection)
            return nullptr;
        dbus_connection_add_filter(connection, &Monitor::filter, this, nullptr);
        std::vector<std::string> rules = {
            "type='method_call',interface='org.freedesktop.ScreenSaver',member='Inhibit'",
            "type='method_call',interface='org.freedesktop.ScreenSaver',member='UnInhibit'",
            // A call to an owner that went away is answered by the bus.
            "type='error',sender='org.freedesktop.DBus'",
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged'",
        };
        if (!owner.empty()) {
            rules.push_back("type='method_return',sender='" + owner + "'");
            rules.push_back("type='error',sender='" + owner + "'");
        }
        std::vector<const char*> texts;
        for (const std::string& rule : rules)
            texts.push_back(rule.c_str());
        const char** list = texts.data();
        dbus_uint32_t flags = 0;
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, int(texts.size()), DBUS_TYPE_UINT32,
                                 &flags, DBUS_TYPE_INVALID);
        DBusMessage* reply = callBlocking(connection, call);
        dbus_message_unref(call);
        if (!reply) {
            closeBus(connection);
            return nullptr;
        }
        dbus_message_unref(reply);
        watchedOwner = owner;
        return connection;
    }

    // Watches the new owner's replies from a new monitor; what the old one still holds is handled first.
    // While the bus refuses, the old monitor stays, and the next change of owner tries again.
    void followOwner(int& busSocket) {
        const std::string owner = *ownerMovedTo;
        ownerMovedTo.reset();
        if (owner == watchedOwner)
            return;
        DBusConnection* next = monitorFor(owner);
        if (!next)
            return;
        dbus_connection_read_write(monitor, 0);
        while (dbus_connection_dispatch(monitor) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        closeBus(monitor);
        monitor = next;
        if (!dbus_connection_get_unix_fd(monitor, &busSocket))
            busSocket = -1;
    }

    void wakeThread() const {
        if (stopSignal >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(stopSignal, &one, sizeof one);
        }
    }

    // Sleeps until the bus has something or logind is due: a quiet bus costs no wake-ups but the logind read.
    void run() {
        int busSocket = -1;
        if (!dbus_connection_get_unix_fd(monitor, &busSocket))
            busSocket = -1;
        auto nextLogind = std::chrono::steady_clock::now();
        while (running) {
            while (dbus_connection_dispatch(monitor) == DBUS_DISPATCH_DATA_REMAINS) {
            }
            while (ownerMovedTo)
                followOwner(busSocket);
            if (std::chrono::steady_clock::now() >= nextLogind)
                nextLogind = std::chrono::steady_clock::now() + readLogindPeriod();
            if (!waitForBus(busSocket, nextLogind))
                break;
        }
        monitoring = false;
    }

    // Reads logind's locks; the time until the next reading.
    std::chrono::steady_clock::duration readLogindPeriod() {
        if (readLogind()) {
            systemBusWatch.reset();
            return logindTells ? std::chrono::steady_clock::duration(toldLogindPeriod)
                               : std::chrono::steady_clock::duration(logindPeriod);
        }
        if (!systemBusWatch)
            systemBusWatch = std::make_unique<FileAppearanceWatch>(systemBusSocketPath(systemBusAddress()));
        return systemBusWatch->watching() ? std::chrono::steady_clock::duration(noSystemBusWatchedPeriod)
                                          : std::chrono::steady_clock::duration(noSystemBusPeriod);
    }

    // False when the thread should end: asked to stop, or the session bus went away. A system bus that comes,
    // or a notice of logind's, makes logind's reading due at once.
    bool waitForBus(int busSocket, std::chrono::steady_clock::time_point& until) {
        if (logindNoticeQueued())
            until = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const int systemBusCame = systemBusWatch ? systemBusWatch->descriptor() : -1;
        int systemSocket = -1;
        if (!logindTells || !dbus_connection_get_unix_fd(system, &systemSocket))
            systemSocket = -1;
        // A descriptor of -1 is left out by poll.
        pollfd watched[4] = {{stopSignal, POLLIN, 0},
                             {busSocket, POLLIN, 0},
                             {systemBusCame, POLLIN, 0},
                             {systemSocket, POLLIN, 0}};
        const int ready = ::poll(watched, 4, int(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0)
            return errno == EINTR;
        if (watched[0].revents != 0 || !running)
            return false;
        if (watched[2].revents != 0 && systemBusWatch->take())
            until = std::chrono::steady_clock::now();
        // A system bus that went away is looked for again at once too.
        if (watched[3].revents != 0 && (!dbus_connection_read_write(system, 0) || logindNoticeQueued()))
            until = std::chrono::steady_clock::now();
        if (busSocket >= 0 && watched[1].revents != 0)
            return dbus_connection_read_write(monitor, 0);
        return true;
    }

    std::optional<pid_t> processOf(const std::string& busName) {
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        const char* name = busName.c_str();
        dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusMessage* reply = callBlocking(query, call);
        dbus_message_unref(call);
        if (!reply)
            return std::nullopt;
        dbus_uint32_t pid = 0;
        DBusError error;
        dbus_error_init(&error);
        const bool read = dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID);
        dbus_error_free(&error);
        dbus_message_unref(reply);
        if (!read || pid == 0)
            return std::nullopt;
        return pid_t(pid);
    }

    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* self) {
        static_cast<Monitor*>(self)->handle(message);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    void handle(DBusMessage* message) {
        const char* sender = dbus_message_get_sender(message);
        switch (dbus_message_get_type(message)) {
        case DBUS_MESSAGE_TYPE_METHOD_CALL:
            if (sender && dbus_message_is_method_call(message, screenSaverName, "Inhibit"))
                noteInhibit(sender, message);
            else if (sender && dbus_message_is_method_call(message, screenSaverName, "UnInhibit"))
                noteUnInhibit(sender, message);
            break;
        case DBUS_MESSAGE_TYPE_METHOD_RETURN:
            answered(message);
            break;
        case DBUS_MESSAGE_TYPE_ERROR:
            if (const char* caller = dbus_message_get_destination(message)) {
                std::lock_guard guard(lock);
                screenSaverCalls.callFailed(caller, dbus_message_get_reply_serial(message));
            }
            break;
        case DBUS_MESSAGE_TYPE_SIGNAL:
            if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged"))
                ownerChanged(message);
            break;
        default:
            break;
        }
    }

    void noteInhibit(const char* sender, DBusMessage* message) {
        const char* application = nullptr;
        const char* reason = nullptr;
        DBusError error;
        dbus_error_init(&error);
        if (dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason,
                                  DBUS_TYPE_INVALID)) {
            std::lock_guard guard(lock);
            screenSaverCalls.inhibitAsked(sender, dbus_message_get_serial(message), reason);
        }
        dbus_error_free(&error);
    }

    void noteUnInhibit(const char* sender, DBusMessage* message) {
        dbus_uint32_t cookie = 0;
        DBusError error;
        dbus_error_init(&error);
        if (dbus_message_get_args(message, &error, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
            std::lock_guard guard(lock);
            screenSaverCalls.unInhibitAsked(sender, dbus_message_get_serial(message), cookie);
        }
        dbus_error_free(&error);
    }

    void answered(DBusMessage* message) {
        const char* caller = dbus_message_get_destination(message);
        if (!caller)
            return;
        const std::uint32_t serial = dbus_message_get_reply_serial(message);
        std::optional<std::string> reason;
        std::optional<std::uint32_t> ended;
        {
            std::lock_guard guard(lock);
            reason = screenSaverCalls.takeInhibit(caller, serial);
            if (!reason)
                ended = screenSaverCalls.takeUnInhibit(caller, serial);
        }
        bool changed = false;
        if (reason) {
            dbus_uint32_t cookie = 0;
            DBusError error;
            dbus_error_init(&error);
            const bool read = dbus_message_get_args(message, &error, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
            dbus_error_free(&error);
            // Asked without the lock: a blocking call to the bus.
            const std::optional<pid_t> pid = read ? processOf(caller) : std::nullopt;
            if (!pid)
                return;
            std::lock_guard guard(lock);
            changed = screenSaverCalls.lockGranted(caller, cookie, *pid, std::move(*reason));
        } else if (ended) {
            std::lock_guard guard(lock);
            changed = screenSaverCalls.lockEnded(caller, *ended);
        }
        if (changed)
            tellChanged();
    }

    void ownerChanged(DBusMessage* message) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        DBusError error;
        dbus_error_init(&error);
        const bool read = dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                                                DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID);
        dbus_error_free(&error);
        if (read && std::strcmp(name, screenSaverName) == 0)
            ownerMovedTo = newOwner;
        // A unique name losing its owner: that connection left the bus, and its locks end with it.
        if (!read || name[0] != ':' || newOwner[0] != '\0')
            return;
        bool ended = false;
        {
            std::lock_guard guard(lock);
            ended = screenSaverCalls.callerLeft(name);
        }
        if (ended)
            tellChanged();
    }

    // Whether logind's notices reached the system connection: each is taken, the others let go.
    bool logindNoticeQueued() {
        if (!system || !logindTells)
            return false;
        bool told = false;
        while (DBusMessage* message = dbus_connection_pop_message(system)) {
            told = told || isLogindNotice(message);
            dbus_message_unref(message);
        }
        return told;
    }

    // A change of logind's inhibitors, or logind coming or going.
    static bool isLogindNotice(DBusMessage* message) {
        if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged"))
            return true; // only logind's name is matched
        if (!dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged"))
            return false;
        const char* interface = nullptr;
        DBusMessageIter arguments;
        if (!dbus_message_iter_init(message, &arguments) || dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_STRING)
            return false;
        dbus_message_iter_get_basic(&arguments, &interface);
        return interface && std::strcmp(interface, "org.freedesktop.login1.Manager") == 0 &&
               namesInhibitors(arguments);
    }

    // Whether the changed or invalidated properties (the arguments after the interface) name the inhibitors.
    static bool namesInhibitors(DBusMessageIter arguments) {
        auto inhibitors = [](const char* name) {
            return name && (std::strcmp(name, "BlockInhibited") == 0 || std::strcmp(name, "DelayInhibited") == 0 ||
                            std::strcmp(name, "NCurrentInhibitors") == 0);
        };
        while (dbus_message_iter_next(&arguments)) {
            if (dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_ARRAY)
                continue;
            DBusMessageIter items;
            dbus_message_iter_recurse(&arguments, &items);
            for (; dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID; dbus_message_iter_next(&items)) {
                const char* name = nullptr;
                if (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_DICT_ENTRY) {
                    DBusMessageIter entry;
                    dbus_message_iter_recurse(&items, &entry);
                    if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING)
                        dbus_message_iter_get_basic(&entry, &name);
                } else if (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING) {
                    dbus_message_iter_get_basic(&items, &name);
                }
                if (inhibitors(name))
                    return true;
            }
        }
        return false;
    }

    // Asks the system bus for logind's notices; false when it refuses.
    bool hearLogind() {
        const std::string rules[] = {
            std::string("type='signal',sender='") + logindName +
                "',path='/org/freedesktop/login1',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'",
            std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                        "member='NameOwnerChanged',arg0='") +
                logindName + "'",
        };
        for (const std::string& rule : rules) {
            DBusError error;
            dbus_error_init(&error);
            dbus_bus_add_match(system, rule.c_str(), &error);
            const bool refused = dbus_error_is_set(&error);
            dbus_error_free(&error);
            if (refused)
                return false;
        }
        return true;
    }

    // logind's inhibitors that block idle, each as a lock of its holder.
    // False when the system bus could not be reached.
    bool readLogind() {
        if (system && !dbus_connection_get_is_connected(system)) {
            closeBus(system);
            system = nullptr;
            logindTells = false;
        }
        if (!system) {
            system = systemBus(systemBusAddress());
            logindTells = system && hearLogind();
        }
        std::vector<DisplayIdleLock> found;
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                                         "org.freedesktop.login1.Manager", "ListInhibitors");
        DBusMessage* reply = system ? callBlocking(system, call, 500) : nullptr;
        dbus_message_unref(call);
        if (reply) {
            readInhibitors(reply, found);
            dbus_message_unref(reply);
        }
        bool differs = false;
        {
            std::lock_guard guard(lock);
            differs = found != logindLocks;
            logindLocks = std::move(found);
        }
        if (differs)
            tellChanged();
        return system != nullptr;
    }

    static void readInhibitors(DBusMessage* reply, std::vector<DisplayIdleLock>& found) {
        DBusMessageIter top;
        DBusMessageIter array;
        if (!dbus_message_iter_init(reply, &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY)
            return;
        dbus_message_iter_recurse(&top, &array);
        for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&array)) {
            DBusMessageIter field;
            dbus_message_iter_recurse(&array, &field);
            std::vector<std::string> texts;
            dbus_uint32_t numbers[2] = {0, 0};
            int numberCount = 0;
            do {
                const int type = dbus_message_iter_get_arg_type(&field);
                if (type == DBUS_TYPE_STRING) {
                    const char* text = nullptr;
                    dbus_message_iter_get_basic(&field, &text);
                    texts.emplace_back(text ? text : "");
                } else if (type == DBUS_TYPE_UINT32 && numberCount < 2) {
                    dbus_message_iter_get_basic(&field, &numbers[numberCount++]);
                }
            } while (dbus_message_iter_next(&field));
            // (what, who, why, mode, uid, pid); `what` is a colon-separated list.
            if (texts.size() != 4 || numberCount != 2 || numbers[1] == 0)
                continue;
            const std::string what = ":" + texts[0] + ":";
            if (what.find(":idle:") == std::string::npos)
                continue;
            found.push_back(DisplayIdleLock{pid_t(numbers[1]), "PreventUserIdleDisplaySleep", Value(),
                                            InhibitCallBook::cutReason(texts[2])});
        }
    }

    std::vector<DisplayIdleLock> locks() const {
        std::lock_guard guard(lock);
        std::vector<DisplayIdleLock> out = logindLocks;
        for (const auto& [key, record] : screenSaverCalls.locks())
            out.push_back(DisplayIdleLock{record.pid, "PreventUserIdleDisplaySleep", Value(), record.reason});
        return out;
    }
};

DisplayIdleLocks::DisplayIdleLocks(std::function<void(bool)> suspendScreenSaver)
    : m_monitor(std::make_unique<Monitor>()), m_suspendScreenSaver(std::move(suspendScreenSaver)) {
    m_monitor->players = std::make_unique<MprisPlayers>();
}

DisplayIdleLocks::~DisplayIdleLocks() {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, held] : m_held)
        ids.push_back(id);
    for (std::uint32_t id : ids)
        release(id);
    // The thread goes before the object its notices are sent through.
    m_monitor.reset();
}

bool DisplayIdleLocks::isMonitoring() const { return m_monitor->monitoring; }

bool DisplayIdleLocks::observeLockChanges(std::function<void()> changed) {
    // The monitor's thread tells through the main loop; once this object is gone, nothing pending is told.
    QPointer<QObject> context = m_noticeContext.get();
    auto onMainThread = [context, changed] {
        if (context)
            QMetaObject::invokeMethod(context, changed, Qt::QueuedConnection);
    };
    {
        std::lock_guard guard(m_monitor->lock);
        m_monitor->changed = onMainThread;
    }
    m_monitor->players->onPlayingChanged(changed);
    return true;
}

std::vector<DisplayIdleLock> DisplayIdleLocks::displayIdleLocks() {
    std::vector<DisplayIdleLock> locks = m_monitor->locks();
    // A player that plays keeps its picture on as an inhibitor does; many say so only on the bus.
    for (pid_t pid : m_monitor->players->playingProcesses())
        locks.push_back(DisplayIdleLock{pid, Value("PreventUserIdleDisplaySleep"), Value(), Value("media player playing")});
    return locks;
}

std::optional<std::uint32_t> DisplayIdleLocks::hold(const std::string& name) {
    Held held;
    // The ScreenSaver owner, when one runs: no service is started for it.
    if (DBusMessage* call = dbus_message_new_method_call(screenSaverName, "/org/freedesktop/ScreenSaver",
                                                         screenSaverName, "Inhibit")) {
        const char* application = "Nokto";
        const char* reason = name.c_str();
        dbus_message_append_args(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
        dbus_message_set_auto_start(call, false);
        if (DBusMessage* reply = callBlocking(m_monitor->query, call)) {
            dbus_uint32_t cookie = 0;
            if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID))
                held.screenSaverCookie = cookie;
            dbus_message_unref(reply);
        }
        dbus_message_unref(call);
    }
    // logind's idle lock: held as long as we keep its file descriptor open.
    if (DBusConnection* system = systemBus(systemBusAddress())) {
        DBusMessage* call = dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                                         "org.freedesktop.login1.Manager", "Inhibit");
        const char* what = "idle";
        const char* who = "Nokto";
        const char* why = name.c_str();
        const char* mode = "block";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &why,
                                 DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
        if (DBusMessage* reply = callBlocking(system, call, 500)) {
            int fd = -1;
            if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID))
                held.logindFd = fd;
            dbus_message_unref(reply);
        }
        dbus_message_unref(call);
        closeBus(system);
    }
    if (m_suspendScreenSaver) {
        m_suspendScreenSaver(true);
        held.screenSaverSuspended = true;
    }
    if (!held.screenSaverCookie && held.logindFd < 0 && !held.screenSaverSuspended)
        return std::nullopt;
    const std::uint32_t id = m_nextId++;
    m_held[id] = held;
    return id;
}

void DisplayIdleLocks::release(std::uint32_t id) {
    const auto it = m_held.find(id);
    if (it == m_held.end())
        return;
    const Held held = it->second;
    m_held.erase(it);
    if (held.screenSaverCookie) {
        if (DBusMessage* call = dbus_message_new_method_call(screenSaverName, "/org/freedesktop/ScreenSaver",
                                                             screenSaverName, "UnInhibit")) {
            dbus_uint32_t cookie = *held.screenSaverCookie;
            dbus_message_append_args(call, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
            dbus_message_set_auto_start(call, false);
            if (DBusMessage* reply = callBlocking(m_monitor->query, call))
                dbus_message_unref(reply);
            dbus_message_unref(call);
        }
    }
    if (held.logindFd >= 0)
        ::close(held.logindFd);
    if (held.screenSaverSuspended) {
        bool stillSuspended = false;
        for (const auto& [other, h] : m_held)
            stillSuspended = stillSuspended || h.screenSaverSuspended;
        if (!stillSuspended)
            m_suspendScreenSaver(false);
    }
}

} // namespace nokto
