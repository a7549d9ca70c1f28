#include "backends/linux/SessionSignals.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace nokto {

namespace {

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

SessionSignals::SessionSignals(std::function<void(WorkspaceEvent)> notify, QDBusConnection sessionBus,
                               QDBusConnection systemBus)
    : m_notify(std::move(notify)), m_sessionBus(std::move(sessionBus)), m_systemBus(std::move(systemBus)) {
    // Naming the service makes the bus library match only signals sent by the name's current owner.
    if (m_systemBus.isConnected())
        m_systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                            SLOT(onPrepareForSleep(bool)));
    if (m_sessionBus.isConnected()) {
        m_sessionBus.connect(screenSaverService, screenSaverPath, screenSaverService, QStringLiteral("ActiveChanged"),
                             this, SLOT(onScreenSaverActive(bool)));
        if (m_sessionBus.interface() && m_sessionBus.interface()->isServiceRegistered(screenSaverService)) {
            QDBusInterface screenSaver(screenSaverService, screenSaverPath, screenSaverService, m_sessionBus);
            screenSaver.setTimeout(250);
            const QDBusReply<bool> active = screenSaver.call(QStringLiteral("GetActive"));
            if (active.isValid())
                m_locked = active.value();
        }
    }
    watchClock();
}

SessionSignals::~SessionSignals() {
    m_clockNotifier.reset();
    if (m_clockDescriptor >= 0)
        close(m_clockDescriptor);
}

void SessionSignals::onPrepareForSleep(bool sleeping) {
    m_notify(sleeping ? WorkspaceEvent::willSleep : WorkspaceEvent::didWake);
}

void SessionSignals::onScreenSaverActive(bool active) {
    if (m_locked == active)
        return;
    m_locked = active;
    m_notify(active ? WorkspaceEvent::sessionLocked : WorkspaceEvent::sessionUnlocked);
}

void SessionSignals::watchClock() {
    // A timer on the wall clock set far ahead is cancelled by the kernel whenever someone sets the clock.
    m_clockDescriptor = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_clockDescriptor < 0)
        return;
    auto arm = [fd = m_clockDescriptor] {
        itimerspec spec{};
        spec.it_value.tv_sec = std::int64_t(1) << 40;
        timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    };
    arm();
    m_clockNotifier = std::make_unique<QSocketNotifier>(m_clockDescriptor, QSocketNotifier::Read);
    connect(m_clockNotifier.get(), &QSocketNotifier::activated, this, [this, arm] {
        std::uint64_t expirations = 0;
        const ssize_t got = read(m_clockDescriptor, &expirations, sizeof expirations);
        if (got < 0 && errno == ECANCELED) {
            arm();
            m_notify(WorkspaceEvent::clockChanged);
        }
    });
}

} // namespace nokto
