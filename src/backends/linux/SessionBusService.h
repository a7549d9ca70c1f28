#pragma once

// The program's well-known name on the session bus, through which a second copy hands its automation URL to
// the running one.
//
// Construct it on the main thread once a Qt application object exists:
// `SessionBusService service([](const std::string& url) { ... });` then `service.claim()`.

#include "backends/linux/SenderUidLookup.h"
#include "platform/Clock.h"

#include <QDBusConnection>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace nokto {

// Holds the name of its display (`displayBusName`) and, when no other copy has it, the name "local.umbrafold",
// and serves the method Open(string url) on "/local/umbrafold", interface "local.umbrafold", which also
// carries the tool's signals; `org.freedesktop.DBus.Introspectable` describes both. Calls are answered on a
// thread of their own. A call from a process of another user is refused, and so is every call while
// `BusCallQueue::defaultCapacity` are under way and an Open whose URL is longer than `maxOutsideTextBytes`
// (before anything of it is kept); an accepted URL reaches the handler on the main thread, and its caller is
// answered without waiting for the main thread.
class SessionBusService final {
public:
    using OpenHandler = std::function<void(const std::string& url)>;
    // Asked on the call thread for every URL from our user: why it is refused, none when it is taken.
    using Refusal = std::function<std::optional<std::string>(const std::string& url)>;

    explicit SessionBusService(OpenHandler onOpen, QDBusConnection bus = QDBusConnection::sessionBus(),
                               SenderUidLookup senderUid = {});
    ~SessionBusService();
    SessionBusService(const SessionBusService&) = delete;
    SessionBusService& operator=(const SessionBusService&) = delete;

    // Takes the names and starts serving; false when another copy holds the name this copy must have (its
    // display's; without a display, the plain one) or there is no bus. The plain name held by a copy on
    // another display is left to it.
    bool claim(const std::string& display = {});
    bool isClaimed() const { return m_claimed; }
    // Set before `claim`. A refused URL still reaches the handler, but its caller gets the error
    // `handoverRefusedError` with the reason.
    void setRefusal(Refusal refusal);
    // Whether this copy also holds the plain name.
    bool holdsPlainName() const { return m_plainName; }

    // Hands `url` to the copy that holds `name` (by default the plain one); true only when it took it within
    // `timeout`. The copy's reason when it refused the URL goes to `refusal`, when given.
    static bool sendOpen(const std::string& url, Seconds timeout = 3.0,
                         QDBusConnection bus = QDBusConnection::sessionBus(), const std::string& name = {},
                         std::optional<std::string>* refusal = nullptr);

    // The process that holds `name` (by default the plain one), if any.
    static std::optional<pid_t> ownerPid(QDBusConnection bus = QDBusConnection::sessionBus(),
                                         const std::string& name = {});

private:
    class Endpoint;

    QDBusConnection m_bus;
    // Where accepted URLs are handed to the handler.
    std::unique_ptr<QObject> m_mainThread;
    std::unique_ptr<QThread> m_callThread;
    std::unique_ptr<Endpoint> m_endpoint;
    QString m_displayName; // empty when claimed without a display
    bool m_claimed = false;
    bool m_plainName = false;
};

} // namespace nokto
