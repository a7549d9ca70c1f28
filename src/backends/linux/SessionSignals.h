#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace nokto {

// The session's notices that do not come from X: sleep and wake from logind on the system bus, the lock
// from the desktop's screen saver on the session bus, and changes of the wall clock from the kernel.
// Signals are taken only from the process that owns the service's well-known name.
class SessionSignals final : public QObject {
    Q_OBJECT

public:
    SessionSignals(std::function<void(WorkspaceEvent)> notify, QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                   QDBusConnection systemBus = QDBusConnection::systemBus());
    ~SessionSignals() override;

    // The lock state as last told or read; none where no screen saver answers.
    std::optional<bool> isLocked() const { return m_locked; }

private slots:
    void onPrepareForSleep(bool sleeping);
    void onScreenSaverActive(bool active);

private:
    void watchClock();

    std::function<void(WorkspaceEvent)> m_notify;
    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    std::optional<bool> m_locked;
    int m_clockDescriptor = -1;
    std::unique_ptr<QSocketNotifier> m_clockNotifier;
};

} // namespace nokto
