#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace nokto {

// Where the apps on the accessibility bus have their keyboard focus. AT-SPI has no read for an app's
// focused object, so this follows the focus events the apps send once the registry has a listener for
// them: for each app (its bus name) the object that last gained the focus, dropped when that object loses
// it or the app leaves the bus. It only listens: nothing is polled, and nothing arrives while the focus
// stays where it is.
class AtSpiFocusWatch final : public QObject {
    Q_OBJECT

public:
    struct Focused {
        std::string bus;
        std::string path;
        std::uint64_t order = 0; // higher: gained the focus later
    };

    explicit AtSpiFocusWatch(QDBusConnection sessionBus = QDBusConnection::sessionBus());
    ~AtSpiFocusWatch() override;

    // The focused object of every app that has one. Safe from any thread.
    std::vector<Focused> focusedObjects() const;

private slots:
    void onAddress(QDBusPendingCallWatcher* call);
    void onStateChanged(const QDBusMessage& message);
    void onFocus(const QDBusMessage& message);
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void watch(const QString& address);
    void registerEvent(const QString& event);
    void gained(const QString& bus, const QString& path);
    void lost(const QString& bus, const QString& path);

    QDBusConnection m_session;
    QString m_connectionName;
    bool m_connected = false;
    mutable std::mutex m_lock;
    std::map<std::string, Focused> m_focused; // by the app's bus name
    std::uint64_t m_order = 0;
};

} // namespace nokto
