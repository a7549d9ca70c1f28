#pragma once

// Messages between the program and its tool over the D-Bus session bus.
//
// Construct it on the main thread once a Qt application object exists: `DBusNotifications notifications;`
// uses the session bus and asks the bus daemon who sent each message. Handlers run on that thread.

#include "backends/linux/FreedMemoryReturn.h"
#include "backends/linux/SenderUidLookup.h"
#include "platform/Notifications.h"
#include "platform/Subscribers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace nokto {

// The notification "a.b.X" is the signal with path "/a/b", interface "a.b" and member X, carrying the
// payload as its one string argument. Signals from a process of another user, or whose sender the bus
// cannot name, are dropped.
class DBusNotifications final : public QObject, public Notifications {
    Q_OBJECT

public:
    explicit DBusNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                               SenderUidLookup senderUid = {});
    ~DBusNotifications() override;

    void post(const std::string& name, const std::string& payload) override;
    SubscriptionId observe(const std::string& name,
                           std::function<void(const DistributedNotification&)> handler) override;
    void unsubscribe(SubscriptionId id) override;

    // Where problems are logged; stderr until set.
    void setLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }

private slots:
    void onSignal(const QDBusMessage& message);

private:
    void deliver(const std::string& name, const QDBusMessage& message, std::optional<uid_t> senderUid);
    void logProblem(const std::string& what) const;

    QDBusConnection m_bus;
    std::function<void(const std::string&)> m_log;
    SenderUidLookup m_senderUid;
    uid_t m_ownUid;
    // Every observer sees every message and keeps those with its name.
    Subscribers<const DistributedNotification&> m_observers;
    std::set<std::string> m_listening; // names whose signals the bus already sends us
    FreedMemoryReturn m_freedMemory{*this};
};

} // namespace nokto
