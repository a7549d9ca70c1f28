#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sys/types.h>

namespace nokto {

// The media players of the session bus (MPRIS, `org.mpris.MediaPlayer2.*`): which processes have a player
// that says it is playing. Each player's process comes from the bus (`GetConnectionUnixProcessID`); its
// state is followed by the bus's signals (a player's `PropertiesChanged`, a name's `NameOwnerChanged`),
// never polled. The calls run on the main thread; `playingProcesses` may be read from any thread.
class MprisPlayers final : public QObject {
    Q_OBJECT

public:
    explicit MprisPlayers(QDBusConnection bus = QDBusConnection::sessionBus());
    ~MprisPlayers() override;

    std::set<pid_t> playingProcesses() const;
    // Called on the main thread whenever the set of playing processes changes.
    void onPlayingChanged(std::function<void()> changed) { m_playingChanged = std::move(changed); }

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message);

private:
    // One player under its well-known name, as far as the bus has answered.
    struct Player {
        QString owner; // the unique name its signals come from
        pid_t pid = 0;
        bool playing = false;
    };

    void readNames();
    void readOwner(const QString& name);
    void readPlayer(const QString& name, const QString& owner);
    void readStatus(const QString& name, const QString& owner);
    void publish();

    QDBusConnection m_bus;
    std::map<QString, Player> m_players; // by well-known name
    mutable std::mutex m_lock;
    std::set<pid_t> m_playing;
    std::function<void()> m_playingChanged;
};

} // namespace nokto
