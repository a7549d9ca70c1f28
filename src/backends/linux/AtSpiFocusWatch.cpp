/*
 * Maps each application's bus name to the object that last gained the keyboard focus, fed only by
 * D-Bus signals. The constructor gets the accessibility bus address from the environment or from
 * an asynchronous call, and watch then opens a separate connection, subscribes to the signals and
 * registers for the events. The slots end in a change to the map, made under the same lock that
 * focusedObjects holds while copying it out.
 */
#include "backends/linux/AtSpiFocusWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <cstdlib>

namespace nokto {

namespace {

const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString registryInterface = QStringLiteral("org.a11y.atspi.Registry");

} // namespace

// Qt looks connections up by name, so the name carries this object's address: two watches alive
// together never share a connection.
AtSpiFocusWatch::AtSpiFocusWatch(QDBusConnection sessionBus)
    : m_session(std::move(sessionBus)),
      m_connectionName(QStringLiteral("nokto-atspi-focus-%1").arg(reinterpret_cast<quintptr>(this))) {
    // An address in the environment wins over asking the session bus, and watch then runs inside
    // the constructor; an empty variable counts as unset.
    if (const char* env = std::getenv("AT_SPI_BUS_ADDRESS"); env && *env) {
        watch(QString::fromUtf8(env));
        return;
    }
    if (!m_session.isConnected())
        return;
    // The address is asked for without waiting: the accessibility bus may take a moment to start.
    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // As a child of this object, the pending call dies with it, so no answer reaches a destroyed
    // watch.
    auto* call = new QDBusPendingCallWatcher(m_session.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &AtSpiFocusWatch::onAddress);
}

AtSpiFocusWatch::~AtSpiFocusWatch() {
    if (m_connected)
        QDBusConnection::disconnectFromBus(m_connectionName);
}

// The copies come in bus name order, not focus order; the latest focus is the entry with the
// highest order.
std::vector<AtSpiFocusWatch::Focused> AtSpiFocusWatch::focusedObjects() const {
    std::lock_guard guard(m_lock);
    std::vector<Focused> out;
    for (const auto& [bus, focused] : m_focused)
        out.push_back(focused);
    return out;
}

void AtSpiFocusWatch::onAddress(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QString> reply = *call;
    // Deleted later because the watcher is still emitting its finished signal here.
    call->deleteLater();
    if (reply.isValid() && !reply.value().isEmpty())
        watch(reply.value());
}

void AtSpiFocusWatch::watch(const QString& address) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
    // Set before the connection is checked, so the destructor releases the name even when
    // connecting failed.
    m_connected = true;
    if (!bus.isConnected())
        return;
    // An event names no object of its own: the object is the signal's path on the connection that sent it,
    // so an app can only ever speak for its own objects.
    // Only the focus changes among the state changes: the bus filters the rest out before they reach us.
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                {QStringLiteral("focused")}, QString(), this, SLOT(onStateChanged(QDBusMessage)));
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), this,
                SLOT(onFocus(QDBusMessage)));
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                SLOT(onNameOwnerChanged(QString, QString, QString)));
    // Apps send focus events only while someone listens for them.
    registerEvent(QStringLiteral("object:state-changed:focused"));
    registerEvent(QStringLiteral("focus:"));
}

void AtSpiFocusWatch::registerEvent(const QString& event) {
    QDBusMessage call = QDBusMessage::createMethodCall(registryService, registryPath, registryInterface,
                                                       QStringLiteral("RegisterEvent"));
    call << event << QStringList() << QString();
    // Finds the connection by the name watch opened it under, so this must run after connectToBus.
    // The answer is not waited for.
    QDBusConnection(m_connectionName).asyncCall(call);
}

void AtSpiFocusWatch::onStateChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || args[0].toString() != QStringLiteral("focused"))
        return;
    // The second argument tells the direction: ("focused", 1) records the sender's object,
    // ("focused", 0) drops it.
    if (args[1].toInt() != 0)
        gained(message.service(), message.path());
    else
        lost(message.service(), message.path());
}

void AtSpiFocusWatch::onFocus(const QDBusMessage& message) { gained(message.service(), message.path()); }

void AtSpiFocusWatch::onNameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    // An empty new owner means the name has left the bus; names that appear or change hands are
    // ignored.
    if (!newOwner.isEmpty())
        return;
    std::lock_guard guard(m_lock);
    m_focused.erase(name.toStdString());
}

void AtSpiFocusWatch::gained(const QString& bus, const QString& path) {
    if (bus.isEmpty() || path.isEmpty())
        return;
    std::lock_guard guard(m_lock);
    m_focused[bus.toStdString()] = Focused{bus.toStdString(), path.toStdString(), ++m_order};
}

void AtSpiFocusWatch::lost(const QString& bus, const QString& path) {
    std::lock_guard guard(m_lock);
    const auto it = m_focused.find(bus.toStdString());
    // Focus may reach B before A's loss is reported. The entry then already holds B, and the path
    // check keeps A's late loss from erasing it.
    if (it != m_focused.end() && it->second.path == path.toStdString())
        m_focused.erase(it);
}

} // namespace nokto
