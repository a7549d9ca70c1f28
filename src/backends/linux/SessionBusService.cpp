#include "backends/linux/SessionBusService.h"

#include "backends/linux/BusCallQueue.h"
#include "backends/linux/BusMessageLimit.h"
#include "backends/linux/DisplayBusName.h"
#include "backends/linux/EarlyHandover.h"
#include "backends/linux/FreedMemoryReturn.h"
#include "common/Log.h"
#include "common/ProductInfo.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include <cstdio>
#include <unistd.h>

namespace nokto {

namespace {

const QString serviceName = QString::fromLatin1(ProductInfo::bundleIdentifier);
const QString serviceObjectPath = QStringLiteral("/local/umbrafold");
const QString interfaceName = QString::fromLatin1(ProductInfo::bundleIdentifier);
const QString openMethod = QStringLiteral("Open");
const QString introspectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

// The object as `Introspect` describes it: the method a later copy calls and the signals the tool sends on the
// same path and interface (one string, the payload).
const QString introspection = QStringLiteral(
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"local.umbrafold\">\n"
    "  <method name=\"Open\"><arg name=\"url\" type=\"s\" direction=\"in\"/></method>\n"
    "  <signal name=\"status\"><arg name=\"payload\" type=\"s\"/></signal>\n"
    "  <signal name=\"news\"><arg name=\"payload\" type=\"s\"/></signal>\n"
    "  <signal name=\"claude\"><arg name=\"payload\" type=\"s\"/></signal>\n"
    " </interface>\n"
    "</node>\n");

QString busName(const std::string& name) { return name.empty() ? serviceName : QString::fromStdString(name); }

// Problems reach the log, where the user looks, and standard error.
void logProblem(const std::string& what) {
    std::fprintf(stderr, "nokto: session bus: %s\n", what.c_str());
    logLine("session bus: " + what);
}

// A refused call reaches the log only: callers can send them faster than a terminal can show them, and the
// log counts the repeats of a flood.
void logRefusal(const std::string& what) { logLine("session bus: " + what); }

} // namespace

// Answers calls on the object path, on a thread of its own: however fast callers come, each is answered at
// once (refused when the queue of calls under way is full) and only an accepted URL reaches the main thread.
class SessionBusService::Endpoint final : public QDBusVirtualObject {
public:
    Endpoint(OpenHandler onOpen, SenderUidLookup senderUid, QObject* mainThread)
        : m_onOpen(std::move(onOpen)), m_senderUid(std::move(senderUid)), m_mainThread(mainThread),
          m_ownUid(::getuid()), m_freedMemory(*this) {}

    QString introspect(const QString&) const override { return introspection; }
    void setRefusal(Refusal refusal) { m_refusal = std::move(refusal); }

    // Refusals that need nothing but the message come first; the caller's user is asked of the bus without
    // waiting, and the call is answered when the bus has told.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        if (!m_calls.tryEnter()) {
            // The same words for every caller, so that the log counts a flood instead of writing it out.
            logRefusal("refused a call: " + std::to_string(m_calls.capacity()) + " calls are under way");
            connection.send(message.createErrorReply(QDBusError::LimitsExceeded,
                                                     QStringLiteral("Too many calls under way; try again later")));
            return true;
        }
        if (!takeOpen(message, connection))
            m_calls.leave();
        return true;
    }

private:
    // Answers the call; true when an Open is under way that leaves the queue later.
    bool takeOpen(const QDBusMessage& message, const QDBusConnection& connection) {
        if (message.member() == QStringLiteral("Introspect") &&
            (message.interface().isEmpty() || message.interface() == introspectableInterface)) {
            connection.send(message.createReply(QVariant(introspection)));
            return false;
        }
        const bool ourInterface = message.interface().isEmpty() || message.interface() == interfaceName;
        if (!ourInterface || message.member() != openMethod) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod,
                                                     QStringLiteral("No such method: ") + message.member()));
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() != 1 || arguments.first().metaType().id() != QMetaType::QString) {
            logRefusal("refused Open from " + message.service().toStdString() + ": it does not carry one URL");
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Open takes one URL")));
            return false;
        }
        const QString url = arguments.first().toString();
        if (overBusTextLimit(url)) {
            // Without the caller's name, so that the lines of a flood fold into one.
            logRefusal("refused Open: the URL is too long (" + busTextSummary(url) + ")");
            connection.send(message.createErrorReply(QDBusError::LimitsExceeded, QStringLiteral("The URL is too long")));
            m_freedMemory.afterLongText();
            return false;
        }
        QPointer<Endpoint> self(this);
        m_senderUid(message.service(), [self, message, connection, url](std::optional<uid_t> callerUid) {
            if (self)
                self->answer(message, connection, url.toStdString(), callerUid);
        });
        return true;
    }

    void answer(const QDBusMessage& message, QDBusConnection connection, const std::string& url,
                std::optional<uid_t> callerUid) {
        if (!callerUid) {
            // Most often a caller that left before the bus was asked about it: nobody to tell, and not worth
            // a line per caller.
            logRefusal("refused Open: the bus did not tell the caller's user");
            connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Unknown user")));
            m_calls.leave();
            return;
        }
        if (*callerUid != m_ownUid) {
            logRefusal("refused Open from " + message.service().toStdString() + ", not our user");
            connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Not our user")));
            m_calls.leave();
            return;
        }
        const std::optional<std::string> refusal = m_refusal ? m_refusal(url) : std::nullopt;
        // Handed on before the answer, so a caller that has its answer finds the URL on its way; the main
        // thread may be busy, the caller is never held up by it. The call's place is given back once done.
        // A refused URL goes on too: the program says so in its log and shows where to allow it.
        QMetaObject::invokeMethod(
            m_mainThread,
            [this, url] {
                m_onOpen(url);
                m_calls.leave();
            },
            Qt::QueuedConnection);
        connection.send(refusal ? message.createErrorReply(QString::fromLatin1(handoverRefusedError),
                                                           QString::fromStdString(*refusal))
                                : message.createReply());
    }

    OpenHandler m_onOpen;
    Refusal m_refusal;
    SenderUidLookup m_senderUid;
    QObject* m_mainThread;
    uid_t m_ownUid;
    BusCallQueue m_calls;
    FreedMemoryReturn m_freedMemory;
};

SessionBusService::SessionBusService(OpenHandler onOpen, QDBusConnection bus, SenderUidLookup senderUid)
    : m_bus(std::move(bus)), m_mainThread(std::make_unique<QObject>()), m_callThread(std::make_unique<QThread>()) {
    keepBusReading(m_bus);
    if (!senderUid)
        senderUid = busSenderUidLookup(m_bus);
    m_endpoint = std::make_unique<Endpoint>(std::move(onOpen), std::move(senderUid), m_mainThread.get());
    m_callThread->setObjectName(QStringLiteral("bus calls"));
    m_endpoint->moveToThread(m_callThread.get());
    m_callThread->start();
}

SessionBusService::~SessionBusService() {
    if (m_claimed) {
        if (m_plainName)
            m_bus.unregisterService(serviceName);
        if (!m_displayName.isEmpty())
            m_bus.unregisterService(m_displayName);
        m_bus.unregisterObject(serviceObjectPath);
    }
    // No call reaches the endpoint any more; what its thread still holds goes with it, and the endpoint itself
    // (with its timer) ends on that thread as it finishes.
    m_endpoint.release()->deleteLater();
    m_callThread->quit();
    m_callThread->wait();
}

void SessionBusService::setRefusal(Refusal refusal) { m_endpoint->setRefusal(std::move(refusal)); }

bool SessionBusService::claim(const std::string& display) {
    if (m_claimed)
        return true;
    if (!m_bus.isConnected()) {
        logProblem("no session bus: " + m_bus.lastError().message().toStdString());
        return false;
    }
    // The object is served before the name is taken, so no call finds the name without it.
    if (!m_bus.registerVirtualObject(serviceObjectPath, m_endpoint.get(), QDBusConnection::SingleNode)) {
        logProblem("cannot serve " + serviceObjectPath.toStdString());
        return false;
    }
    if (display.empty()) {
        if (!m_bus.registerService(serviceName)) {
            m_bus.unregisterObject(serviceObjectPath);
            return false;
        }
        m_plainName = true;
        m_claimed = true;
        return true;
    }
    const QString own = QString::fromStdString(displayBusName(display));
    if (!m_bus.registerService(own)) {
        m_bus.unregisterObject(serviceObjectPath);
        return false;
    }
    m_displayName = own;
    m_claimed = true;
    // The plain name stays with the copy that took it first, whatever its display.
    m_plainName = m_bus.registerService(serviceName);
    return true;
}

bool SessionBusService::sendOpen(const std::string& url, Seconds timeout, QDBusConnection bus,
                                 const std::string& name, std::optional<std::string>* refusal) {
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(busName(name), serviceObjectPath, interfaceName, openMethod);
    call << QString::fromStdString(url);
    // Only a copy that already runs may answer; the bus must not start one.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(timeout * 1000));
    if (refusal && reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QString::fromLatin1(handoverRefusedError))
        *refusal = reply.errorMessage().toStdString();
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::optional<pid_t> SessionBusService::ownerPid(QDBusConnection bus, const std::string& name) {
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    const QDBusReply<uint> reply = bus.interface()->servicePid(busName(name));
    if (!reply.isValid())
        return std::nullopt;
    return static_cast<pid_t>(reply.value());
}

} // namespace nokto
