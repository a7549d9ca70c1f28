/*
 * Carries named text messages between processes of one user as D-Bus signals. Posting turns a name
 * into a signal address and queues the message; observing records a handler and asks the bus for
 * that address. An arriving signal passes a size check, then a lookup of its sender's user, and
 * only then reaches the observers, which filter by name. The set of listened names tells the
 * destructor which bus subscriptions to undo.
 */
#include "backends/linux/DBusNotifications.h"

#include "backends/linux/BusMessageLimit.h"
#include "common/Log.h"

#include <QPointer>
#include <QVariant>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace nokto {

namespace {

struct SignalAddress {
    QString path;
    QString interface;
    QString member;
};

// "local.umbrafold.news" is member "news" of interface "local.umbrafold" on path "/local/umbrafold".
std::optional<SignalAddress> addressOf(const std::string& name) {
    const auto dot = name.rfind('.');
    // Refuses a name with no dot ("news"), nothing before the last dot (".news") or nothing after
    // it ("local."): the interface or the member would be empty.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return std::nullopt;
    const QString interface = QString::fromStdString(name.substr(0, dot));
    QString path = interface;
    path.replace('.', '/');
    return SignalAddress{"/" + path, interface, QString::fromStdString(name.substr(dot + 1))};
}

} // namespace

// Problems reach the log, where the user looks, and standard error.
void DBusNotifications::logProblem(const std::string& what) const {
    std::fprintf(stderr, "nokto: notifications: %s\n", what.c_str());
    // setLog can run only after construction, so what the constructor reports goes to logLine.
    if (m_log)
        m_log("notifications: " + what);
    else
        logLine("notifications: " + what);
}

DBusNotifications::DBusNotifications(QDBusConnection bus, SenderUidLookup senderUid)
    : m_bus(std::move(bus)), m_senderUid(std::move(senderUid)), m_ownUid(::getuid()) {
    if (!m_senderUid)
        m_senderUid = busSenderUidLookup(m_bus);
    keepBusReading(m_bus);
    if (!m_bus.isConnected())
        logProblem("no session bus: " + m_bus.lastError().message().toStdString());
}

DBusNotifications::~DBusNotifications() {
    // Only names that addressOf accepted enter m_listening, so the address holds a value here. The
    // arguments must match those given to connect.
    for (const std::string& name : m_listening) {
        const auto address = addressOf(name);
        m_bus.disconnect(QString(), address->path, address->interface, address->member, this,
                         SLOT(onSignal(QDBusMessage)));
    }
}

void DBusNotifications::post(const std::string& name, const std::string& payload) {
    const auto address = addressOf(name);
    if (!address) {
        logProblem("not a notification name: " + name);
        return;
    }
    QDBusMessage message = QDBusMessage::createSignal(address->path, address->interface, address->member);
    message << QString::fromStdString(payload);
    // Success means that the message was queued, not that anyone received it.
    if (!m_bus.send(message))
        logProblem("cannot send " + name + ": " + m_bus.lastError().message().toStdString());
}

SubscriptionId DBusNotifications::observe(const std::string& name,
                                          std::function<void(const DistributedNotification&)> handler) {
    // Registered before the bus is asked, so the caller gets an id for unsubscribe even when the
    // name is malformed or connecting fails.
    const SubscriptionId id =
        m_observers.subscribe([name, handler = std::move(handler)](const DistributedNotification& notification) {
            if (notification.name == name)
                handler(notification);
        });
    // One bus subscription serves all observers of a name. A name whose connect failed is not in
    // the set, so the next observe tries again.
    if (m_listening.count(name))
        return id;
    const auto address = addressOf(name);
    if (!address) {
        logProblem("not a notification name: " + name);
        return id;
    }
    if (m_bus.connect(QString(), address->path, address->interface, address->member, this,
                      SLOT(onSignal(QDBusMessage))))
        m_listening.insert(name);
    else
        logProblem("cannot listen for " + name + ": " + m_bus.lastError().message().toStdString());
    return id;
}

// The bus subscription and the entry in m_listening stay, so a later observe of the same name
// needs no new connect.
void DBusNotifications::unsubscribe(SubscriptionId id) { m_observers.unsubscribe(id); }

// An oversized payload is dropped first; the sender's user is asked of the bus without waiting, and the
// message is delivered once the bus has told.
void DBusNotifications::onSignal(const QDBusMessage& message) {
    const std::string name = (message.interface() + "." + message.member()).toStdString();
    const QList<QVariant> arguments = message.arguments();
    if (!arguments.isEmpty() && arguments.first().metaType().id() == QMetaType::QString &&
        overBusTextLimit(arguments.first().toString())) {
        logProblem("dropped " + name + ": the payload is too long (" + busTextSummary(arguments.first().toString()) +
                   ")");
        m_freedMemory.afterLongText();
        return;
    }
    // The answer may come after this object is destroyed; the QPointer is then null and the
    // message is let go.
    QPointer<DBusNotifications> self(this);
    m_senderUid(message.service(), [self, name, message](std::optional<uid_t> senderUid) {
        if (self)
            self->deliver(name, message, senderUid);
    });
}

void DBusNotifications::deliver(const std::string& name, const QDBusMessage& message,
                                std::optional<uid_t> senderUid) {
    if (!senderUid || *senderUid != m_ownUid) {
        logProblem("dropped " + name + " from " + message.service().toStdString() + ", not our user");
        return;
    }
    DistributedNotification notification{name, {}, *senderUid};
    const QList<QVariant> arguments = message.arguments();
    // A signal without arguments is still delivered, with an empty payload. A first argument of
    // another type also leaves the payload empty, but sets payloadIsText to false.
    if (!arguments.isEmpty()) {
        if (arguments.first().metaType().id() == QMetaType::QString) {
            notification.payload = arguments.first().toString().toStdString();
        } else {
            notification.payloadIsText = false;
            logProblem(name + ": the payload is not text; handled as a message without one");
        }
    }
    m_observers.notify(notification);
}

} // namespace nokto
