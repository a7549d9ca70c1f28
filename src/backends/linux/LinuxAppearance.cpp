/*
 * Keeps the appearance flags current from the settings portal and the power profile service. For
 * each connected bus the constructor subscribes to changes and then asks for the present values.
 * Replies and signals take the same path, through applyPortalValue or applyPowerProfile into
 * setFlags, which tells the subscribers only when a flag differs. Each question raises the count
 * of pending reads, and its reply or failure lowers it again.
 */
#include "backends/linux/LinuxAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace nokto {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString a11yGroup = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString powerService = QStringLiteral("net.hadess.PowerProfiles");
const QString powerPath = QStringLiteral("/net/hadess/PowerProfiles");
const QString appearanceProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The portal wraps a setting's value in one variant, older portals in two.
QVariant unwrapped(QVariant value) {
    // Peels until the value is no longer a bus variant, so true wrapped once or twice comes out as
    // plain true.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// A setting read as a Boolean; anything else (a missing or mistyped value) is none.
std::optional<bool> boolOf(const QVariant& value) {
    // The exact type is required because toBool would also convert strings and numbers.
    if (value.userType() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace

LinuxAppearance::LinuxAppearance() : LinuxAppearance(QDBusConnection::sessionBus(), QDBusConnection::systemBus()) {}

LinuxAppearance::LinuxAppearance(QDBusConnection portalBus, QDBusConnection powerBus)
    : m_portalBus(std::move(portalBus)), m_powerBus(std::move(powerBus)) {
    if (m_portalBus.isConnected()) {
        // Subscribing before reading means a change made between the two steps still arrives as a
        // signal.
        m_portalBus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                            SLOT(portalSettingChanged(QDBusMessage)));
        readPortalSetting(interfaceGroup, QStringLiteral("enable-animations"));
        readPortalSetting(a11yGroup, QStringLiteral("high-contrast"));
    }
    if (m_powerBus.isConnected()) {
        m_powerBus.connect(powerService, powerPath, appearanceProperties, QStringLiteral("PropertiesChanged"), this,
                           SLOT(powerPropertiesChanged(QDBusMessage)));
        readPowerProfile();
    }
}

LinuxAppearance::~LinuxAppearance() = default;

void LinuxAppearance::readPortalSetting(const QString& group, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << group << key;
    ++m_pendingReads;
    // The object is both the watcher's parent and the connection's context, so destroying it drops
    // the unanswered questions and the callback never runs on a dead object.
    auto* watcher = new QDBusPendingCallWatcher(m_portalBus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        // Lowered before the value is applied, so a handler notified by the last read already
        // finds hasSettled true. Failed reads are counted down too and leave the flags as they
        // were.
        --m_pendingReads;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            applyPortalValue(group, key, unwrapped(reply.arguments().first()));
        watcher->deleteLater();
    });
}

void LinuxAppearance::readPowerProfile() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(powerService, powerPath, appearanceProperties, QStringLiteral("Get"));
    // The service's name is also the name of the interface that holds the property, so one
    // constant serves for both.
    call << powerService << QStringLiteral("ActiveProfile");
    ++m_pendingReads;
    auto* watcher = new QDBusPendingCallWatcher(m_powerBus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        --m_pendingReads;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            applyPowerProfile(unwrapped(reply.arguments().first()));
        watcher->deleteLater();
    });
}

void LinuxAppearance::portalSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The signal carries group, key and value; the value is used only when all three are there.
    if (args.size() < 3)
        return;
    applyPortalValue(args[0].toString(), args[1].toString(), unwrapped(args[2]));
}

void LinuxAppearance::powerPropertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The first argument names the interface whose properties changed; others on the same object
    // are ignored.
    if (args.size() < 2 || args[0].toString() != powerService)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args[1]);
    if (changed.contains(QStringLiteral("ActiveProfile")))
        applyPowerProfile(unwrapped(changed.value(QStringLiteral("ActiveProfile"))));
}

void LinuxAppearance::applyPortalValue(const QString& group, const QString& key, const QVariant& value) {
    AppearanceFlags next = m_flags;
    const std::optional<bool> on = boolOf(value);
    // The sense is inverted: animations off (false) gives reduceMotion true. A missing or mistyped
    // value gives false, not true, which is why has_value is tested before the negation. The
    // signal reports other settings as well, and these return without touching the flags.
    if (group == interfaceGroup && key == QStringLiteral("enable-animations"))
        next.reduceMotion = on.has_value() && !*on;
    else if (group == a11yGroup && key == QStringLiteral("high-contrast"))
        next.increaseContrast = on.value_or(false);
    else
        return;
    setFlags(next);
}

void LinuxAppearance::applyPowerProfile(const QVariant& value) {
    AppearanceFlags next = m_flags;
    // Any other profile, or a value that is not text, turns the flag off.
    next.lowPower = value.toString() == QStringLiteral("power-saver");
    setFlags(next);
}

void LinuxAppearance::setFlags(const AppearanceFlags& flags) {
    if (flags == m_flags)
        return;
    // Stored before notifying, so a handler that calls flags() reads the new values.
    m_flags = flags;
    m_handlers.notify();
}

} // namespace nokto
