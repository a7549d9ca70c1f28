#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace nokto {

// The session's notices that do not come from X: sleep and wake from logind on the system bus, the lock
// and the wall clock's changes. The lock comes from logind's session of this process (its Lock and Unlock
// signals and its LockedHint property); only where logind does not answer, from the desktop's screen saver
// on the session bus. Signals are taken only from the process that owns the service's well-known name.
class SessionSignals final : public QObject {
    Q_OBJECT

public:
    enum class LockSource { none, logind, screenSaver };

    SessionSignals(std::function<void(WorkspaceEvent)> notify, QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                   QDBusConnection systemBus = QDBusConnection::systemBus(),
                   std::function<void(const std::string&)> log = {});
    ~SessionSignals() override;

    // The lock state as last told or read; none where no source answers.
    std::optional<bool> isLocked() const { return m_locked; }
    LockSource lockSource() const { return m_lockSource; }

private slots:
    void onPrepareForSleep(bool sleeping);
    void onSessionLock();
    void onSessionUnlock();
    void onSessionProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onScreenSaverActive(bool active, const QDBusMessage& message);

private:
    std::optional<QString> findOwnSession() const;
    bool watchLogindSession(const QString& sessionPath);
    void watchScreenSaver();
    std::optional<bool> readLockedHint() const;
    void setLocked(bool locked);
    void log(const std::string& line) const;
    void watchClock();

    std::function<void(WorkspaceEvent)> m_notify;
    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    std::function<void(const std::string&)> m_log;
    std::optional<bool> m_locked;
    LockSource m_lockSource = LockSource::none;
    QString m_sessionPath;
    int m_clockDescriptor = -1;
    std::unique_ptr<QSocketNotifier> m_clockNotifier;
};

} // namespace nokto
