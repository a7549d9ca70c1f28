#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/Accessibility.h"

#include <atomic>
#include <functional>

class QDBusPendingCallWatcher;

namespace nokto {

// Whether the desktop has its accessibility switched on: the accessibility bus's "IsEnabled" status, read
// once at creation and then followed through the bus's property-change signals, so reading it costs
// nothing. Where no accessibility bus answers, it reads as off; when the bus starts again (a new owner of
// its name), the switch is read again.
class AccessibilityStatusWatch final : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityStatusWatch(QDBusConnection sessionBus = QDBusConnection::sessionBus());

    bool isEnabled() const { return m_enabled.load(); }
    // Told on this object's thread each time the switch changes. One observer.
    void observeChanges(std::function<void()> observer) { m_changed = std::move(observer); }

    // Starts the accessibility bus through its activation, sets its switch (and GNOME's toolkit key where
    // that schema is installed), then reads the switch again; `done` is told on this object's thread.
    void switchOn(std::function<void(AccessibilitySwitchOutcome)> done);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onEnabledRead(QDBusPendingCallWatcher* call);
    void onBusOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    void readEnabled();
    void readAgainWhileOff(int remaining);
    void store(bool enabled);
    // Sends `message` and hands its reply (or error) to `then` on this object's thread.
    void callThen(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> then);

    QDBusConnection m_bus;
    std::atomic<bool> m_enabled{false};
    std::function<void()> m_changed;
};

} // namespace nokto
