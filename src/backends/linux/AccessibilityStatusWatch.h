#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

class QDBusPendingCallWatcher;

namespace nokto {

// Whether the desktop has its accessibility switched on: the accessibility bus's "IsEnabled" status, read
// once at creation and then followed through the bus's property-change signals, so reading it costs
// nothing. Where no accessibility bus answers, it reads as off.
class AccessibilityStatusWatch final : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityStatusWatch(QDBusConnection sessionBus = QDBusConnection::sessionBus());

    bool isEnabled() const { return m_enabled.load(); }

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onEnabledRead(QDBusPendingCallWatcher* call);

private:
    void readEnabled();

    QDBusConnection m_bus;
    std::atomic<bool> m_enabled{false};
};

} // namespace nokto
