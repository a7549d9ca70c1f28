#pragma once

// The program's well-known name on the session bus, through which a second copy hands its automation URL to
// the running one.
//
// Construct it on the main thread once a Qt application object exists:
// `SessionBusService service([](const std::string& url) { ... });` then `service.claim()`.

#include "backends/linux/SenderUidLookup.h"
#include "platform/Clock.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace nokto {

// Holds the name "local.umbrafold" and serves the method Open(string url) on "/local/umbrafold", interface
// "local.umbrafold". A call from a process of another user is refused; an accepted URL reaches the handler on
// the main thread after the caller has its answer.
class SessionBusService final {
public:
    using OpenHandler = std::function<void(const std::string& url)>;

    explicit SessionBusService(OpenHandler onOpen, QDBusConnection bus = QDBusConnection::sessionBus(),
                               SenderUidLookup senderUid = {});
    ~SessionBusService();
    SessionBusService(const SessionBusService&) = delete;
    SessionBusService& operator=(const SessionBusService&) = delete;

    // Takes the name and starts serving; false when another copy holds it or there is no bus.
    bool claim();
    bool isClaimed() const { return m_claimed; }

    // Hands `url` to the copy that holds the name; true only when it took it within `timeout`.
    static bool sendOpen(const std::string& url, Seconds timeout = 3.0,
                         QDBusConnection bus = QDBusConnection::sessionBus());

    // The process that holds the name, if any.
    static std::optional<pid_t> ownerPid(QDBusConnection bus = QDBusConnection::sessionBus());

private:
    class Endpoint;

    QDBusConnection m_bus;
    std::unique_ptr<Endpoint> m_endpoint;
    bool m_claimed = false;
};

} // namespace nokto
