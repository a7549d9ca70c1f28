#include "backends/linux/AccessibilityStatusWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>

namespace nokto {

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString enabledProperty = QStringLiteral("IsEnabled");
// The first reading waits this long, so the program starts with the right answer; it may start the
// accessibility bus.
constexpr int firstReadTimeoutMs = 1000;

QDBusMessage enabledRequest() {
    QDBusMessage get = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << enabledProperty;
    return get;
}

} // namespace

AccessibilityStatusWatch::AccessibilityStatusWatch(QDBusConnection sessionBus) : m_bus(std::move(sessionBus)) {
    if (!m_bus.isConnected())
        return;
    // Naming the service makes the bus library take the signal only from the name's owner.
    m_bus.connect(busService, busPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    const QDBusReply<QDBusVariant> first = m_bus.call(enabledRequest(), QDBus::Block, firstReadTimeoutMs);
    if (first.isValid())
        m_enabled = first.value().variant().toBool();
}

void AccessibilityStatusWatch::readEnabled() {
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(enabledRequest()), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &AccessibilityStatusWatch::onEnabledRead);
}

void AccessibilityStatusWatch::onEnabledRead(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusVariant> reply = *call;
    call->deleteLater();
    if (reply.isValid())
        m_enabled = reply.value().variant().toBool();
}

void AccessibilityStatusWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                   const QStringList& invalidated) {
    if (interface != statusInterface)
        return;
    if (const auto it = changed.find(enabledProperty); it != changed.end())
        m_enabled = it->toBool();
    else if (invalidated.contains(enabledProperty))
        readEnabled();
}

} // namespace nokto
