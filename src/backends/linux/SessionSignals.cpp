#include "backends/linux/SessionSignals.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/timerfd.h>
#include <unistd.h>

namespace nokto {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString logindSession = QStringLiteral("org.freedesktop.login1.Session");
const QString sessionProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Calls to the buses at launch must not hold the start up for long when a service hangs.
constexpr int sessionCallTimeoutMs = 500;

} // namespace

SessionSignals::SessionSignals(std::function<void(WorkspaceEvent)> notify, QDBusConnection sessionBus,
                               QDBusConnection systemBus, std::function<void(const std::string&)> log)
    : m_notify(std::move(notify)), m_sessionBus(std::move(sessionBus)), m_systemBus(std::move(systemBus)),
      m_log(std::move(log)) {
    // Naming the service makes the bus library match only signals sent by the name's current owner.
    if (m_systemBus.isConnected())
        m_systemBus.connect(logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"), this,
                            SLOT(onPrepareForSleep(bool)));
    const std::optional<QString> session = findOwnSession();
    std::string source;
    if (session && watchLogindSession(*session)) {
        source = "session lock: from logind (session " + session->toStdString() + ")";
    } else {
        watchScreenSaver();
        source = m_lockSource == LockSource::screenSaver
                     ? "session lock: from the session bus's screen saver (logind does not answer)"
                     : "session lock: no source (neither logind nor a screen saver answers)";
    }
    // Told once the event loop runs, when the program's log is in place.
    QTimer::singleShot(0, this, [this, source] { this->log(source); });
    watchClock();
}

SessionSignals::~SessionSignals() {
    m_clockNotifier.reset();
    if (m_clockDescriptor >= 0)
        close(m_clockDescriptor);
}

void SessionSignals::log(const std::string& line) const {
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "nokto: %s\n", line.c_str());
}

// The logind session of this process, else the one the environment names.
std::optional<QString> SessionSignals::findOwnSession() const {
    if (!m_systemBus.isConnected())
        return std::nullopt;
    QDBusInterface manager(logindService, logindPath, logindManager, m_systemBus);
    manager.setTimeout(sessionCallTimeoutMs);
    const QDBusReply<QDBusObjectPath> byPid = manager.call(QStringLiteral("GetSessionByPID"), std::uint32_t(getpid()));
    if (byPid.isValid())
        return byPid.value().path();
    const char* sessionId = std::getenv("XDG_SESSION_ID");
    if (!sessionId || !*sessionId)
        return std::nullopt;
    const QDBusReply<QDBusObjectPath> byId = manager.call(QStringLiteral("GetSession"), QString::fromUtf8(sessionId));
    if (byId.isValid())
        return byId.value().path();
    return std::nullopt;
}

bool SessionSignals::watchLogindSession(const QString& sessionPath) {
    const bool lock = m_systemBus.connect(logindService, sessionPath, logindSession, QStringLiteral("Lock"), this,
                                          SLOT(onSessionLock()));
    const bool unlock = m_systemBus.connect(logindService, sessionPath, logindSession, QStringLiteral("Unlock"), this,
                                            SLOT(onSessionUnlock()));
    const bool properties =
        m_systemBus.connect(logindService, sessionPath, sessionProperties, QStringLiteral("PropertiesChanged"), this,
                            SLOT(onSessionProperties(QString, QVariantMap, QStringList)));
    if (!lock || !unlock || !properties)
        return false;
    m_sessionPath = sessionPath;
    m_lockSource = LockSource::logind;
    m_locked = readLockedHint();
    return true;
}

std::optional<bool> SessionSignals::readLockedHint() const {
    QDBusMessage get = QDBusMessage::createMethodCall(logindService, m_sessionPath, sessionProperties,
                                                      QStringLiteral("Get"));
    get << logindSession << QStringLiteral("LockedHint");
    const QDBusReply<QVariant> reply = m_systemBus.call(get, QDBus::Block, sessionCallTimeoutMs);
    if (!reply.isValid() || reply.value().metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return reply.value().toBool();
}

void SessionSignals::watchScreenSaver() {
    if (!m_sessionBus.isConnected())
        return;
    m_sessionBus.connect(screenSaverService, screenSaverPath, screenSaverService, QStringLiteral("ActiveChanged"), this,
                         SLOT(onScreenSaverActive(bool, QDBusMessage)));
    m_lockSource = LockSource::screenSaver;
    if (m_sessionBus.interface() && m_sessionBus.interface()->isServiceRegistered(screenSaverService)) {
        QDBusInterface screenSaver(screenSaverService, screenSaverPath, screenSaverService, m_sessionBus);
        screenSaver.setTimeout(sessionCallTimeoutMs);
        const QDBusReply<bool> active = screenSaver.call(QStringLiteral("GetActive"));
        if (active.isValid())
            m_locked = active.value();
    }
}

void SessionSignals::onPrepareForSleep(bool sleeping) {
    m_notify(sleeping ? WorkspaceEvent::willSleep : WorkspaceEvent::didWake);
}

void SessionSignals::onSessionLock() { setLocked(true); }

void SessionSignals::onSessionUnlock() { setLocked(false); }

void SessionSignals::onSessionProperties(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated) {
    if (interface != logindSession)
        return;
    if (auto it = changed.find(QStringLiteral("LockedHint")); it != changed.end()) {
        if (it->metaType().id() == QMetaType::Bool)
            setLocked(it->toBool());
    } else if (invalidated.contains(QStringLiteral("LockedHint"))) {
        if (const std::optional<bool> hint = readLockedHint())
            setLocked(*hint);
    }
}

void SessionSignals::onScreenSaverActive(bool active, const QDBusMessage& message) {
    // Anyone on the session bus may send a signal with these names; only the name's owner speaks for it.
    QDBusConnectionInterface* bus = m_sessionBus.interface();
    if (!bus || message.service() != bus->serviceOwner(screenSaverService).value())
        return;
    setLocked(active);
}

void SessionSignals::setLocked(bool locked) {
    if (m_locked == locked)
        return;
    m_locked = locked;
    m_notify(locked ? WorkspaceEvent::sessionLocked : WorkspaceEvent::sessionUnlocked);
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
