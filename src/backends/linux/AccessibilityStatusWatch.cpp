#include "backends/linux/AccessibilityStatusWatch.h"

#include <QDBusMessage>
#include "backends/linux/DesktopSettings.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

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
// Starting the accessibility bus may take a while on a loaded desktop; each step of switching it on waits
// at most this long.
constexpr int switchStepTimeoutMs = 5000;
// A switch still reading off after being set is read again this often, this many times.
constexpr int switchRereadMs = 500;
constexpr int switchRereads = 10;

QDBusMessage enabledRequest() {
    QDBusMessage get = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << enabledProperty;
    return get;
}

QDBusMessage startRequest() {
    QDBusMessage start =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << busService << 0u;
    return start;
}

QDBusMessage switchOnRequest() {
    QDBusMessage set = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << enabledProperty << QVariant::fromValue(QDBusVariant(true));
    return set;
}

std::string failureOf(const char* step, const QDBusMessage& reply) {
    return std::string(step) + ": " + (reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()).toStdString();
}

} // namespace

AccessibilityStatusWatch::AccessibilityStatusWatch(QDBusConnection sessionBus) : m_bus(std::move(sessionBus)) {
    if (!m_bus.isConnected())
        return;
    // Naming the service makes the bus library take the signal only from the name's owner.
    m_bus.connect(busService, busPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* owners = new QDBusServiceWatcher(busService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this, &AccessibilityStatusWatch::onBusOwnerChanged);
    const QDBusReply<QDBusVariant> first = m_bus.call(enabledRequest(), QDBus::Block, firstReadTimeoutMs);
    if (first.isValid())
        m_enabled = first.value().variant().toBool();
}

void AccessibilityStatusWatch::readEnabled() {
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(enabledRequest()), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &AccessibilityStatusWatch::onEnabledRead);
}

void AccessibilityStatusWatch::callThen(const QDBusMessage& message,
                                        std::function<void(const QDBusMessage& reply)> then) {
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(message, switchStepTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [call, then = std::move(then)] {
        call->deleteLater();
        then(call->reply());
    });
}

void AccessibilityStatusWatch::switchOn(std::function<void(AccessibilitySwitchOutcome)> done) {
    if (!m_bus.isConnected()) {
        done({false, "no session bus"});
        return;
    }
    // GNOME starts its accessibility tools from this key; elsewhere the schema is not installed.
    const bool toolkitKeyFailed = DesktopSettings::writeBoolean("org.gnome.desktop.interface", "toolkit-accessibility",
                                                                true) == DesktopSettings::Write::failed;
    const std::string keyProblem = toolkitKeyFailed ? "GNOME's toolkit-accessibility key could not be written" : "";
    callThen(startRequest(), [this, done, keyProblem](const QDBusMessage& started) {
        if (started.type() == QDBusMessage::ErrorMessage) {
            done({false, failureOf("the accessibility bus could not be started", started)});
            return;
        }
        callThen(switchOnRequest(), [this, done, keyProblem](const QDBusMessage& set) {
            if (set.type() == QDBusMessage::ErrorMessage) {
                done({false, failureOf("the switch could not be set", set)});
                return;
            }
            callThen(enabledRequest(), [this, done, keyProblem](const QDBusMessage& read) {
                if (read.type() == QDBusMessage::ErrorMessage || read.arguments().isEmpty()) {
                    done({false, failureOf("the switch could not be read again", read)});
                    return;
                }
                store(read.arguments().first().value<QDBusVariant>().variant().toBool());
                if (!m_enabled)
                    readAgainWhileOff(switchRereads);
                done({m_enabled.load(), m_enabled ? keyProblem : "the switch still reads off after being set"});
            });
        });
    });
}

// A bus that was just started may take the switch a moment after it answered the setting, and may not tell of
// the change: the switch is read again a few times, so the followed value catches up.
void AccessibilityStatusWatch::readAgainWhileOff(int remaining) {
    if (m_enabled || remaining <= 0)
        return;
    QTimer::singleShot(switchRereadMs, this, [this, remaining] {
        readEnabled();
        readAgainWhileOff(remaining - 1);
    });
}

// A new accessibility bus starts with its own switch; a bus that went away leaves nothing to read.
void AccessibilityStatusWatch::onBusOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    if (newOwner.isEmpty())
        store(false);
    else
        readEnabled();
}

void AccessibilityStatusWatch::onEnabledRead(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusVariant> reply = *call;
    call->deleteLater();
    if (reply.isValid())
        store(reply.value().variant().toBool());
}

void AccessibilityStatusWatch::store(bool enabled) {
    if (m_enabled.exchange(enabled) != enabled && m_changed)
        m_changed();
}

void AccessibilityStatusWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                   const QStringList& invalidated) {
    if (interface != statusInterface)
        return;
    if (const auto it = changed.find(enabledProperty); it != changed.end())
        store(it->toBool());
    else if (invalidated.contains(enabledProperty))
        readEnabled();
}

} // namespace nokto
