#pragma once

#include "platform/Appearance.h"
#include "platform/Subscribers.h"

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

namespace nokto {

// The desktop's appearance preferences on Linux. Reduce Motion is GNOME's "enable-animations" turned off and
// increased contrast its "high-contrast", both read through the settings portal, which also announces their
// changes; low power is power-profiles-daemon's "power-saver" profile. Reduced transparency and differentiate
// without colour have no source here. Every read is asynchronous; a source that does not answer reads off.
class LinuxAppearance final : public QObject, public Appearance {
    Q_OBJECT
public:
    // The portal is asked on `portalBus` (the session bus), the power profiles on `powerBus` (the system bus).
    LinuxAppearance(QDBusConnection portalBus, QDBusConnection powerBus);
    LinuxAppearance();
    ~LinuxAppearance() override;

    AppearanceFlags flags() const override { return m_flags; }
    SubscriptionId onChange(std::function<void()> handler) override { return m_handlers.subscribe(std::move(handler)); }
    void unsubscribe(SubscriptionId id) override { m_handlers.unsubscribe(id); }

    // Whether every first read has answered or failed.
    bool hasSettled() const { return m_pendingReads == 0; }

private slots:
    void portalSettingChanged(const QDBusMessage& message);
    void powerPropertiesChanged(const QDBusMessage& message);

private:
    void readPortalSetting(const QString& group, const QString& key);
    void readPowerProfile();
    void applyPortalValue(const QString& group, const QString& key, const QVariant& value);
    void applyPowerProfile(const QVariant& value);
    void setFlags(const AppearanceFlags& flags);

    QDBusConnection m_portalBus;
    QDBusConnection m_powerBus;
    AppearanceFlags m_flags;
    int m_pendingReads = 0;
    Subscribers<> m_handlers;
};

} // namespace nokto
