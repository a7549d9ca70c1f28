/*
 * Builds the set of playing processes from asynchronous D-Bus replies and signals. Start-up goes
 * from the list of bus names to their owners and on to readPlayer(), which asks for process id and
 * playback status side by side; a name that appears later enters at readPlayer() directly. Replies
 * and signals change m_players, from which publish() derives the set, stores it under m_lock and
 * runs the callback if it differs. A reply is matched by name and owner, so one meant for a former
 * owner changes nothing.
 */
#include "backends/linux/MprisPlayers.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace nokto {

namespace {

const QString busDaemonService = QStringLiteral("org.freedesktop.DBus");
const QString busDaemonPath = QStringLiteral("/org/freedesktop/DBus");
const QString playerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString playerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString playerProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString playbackStatus = QStringLiteral("PlaybackStatus");

// A player that hangs must not keep its answer pending for long; it is asked again when it next changes.
constexpr int playerCallTimeoutMs = 2000;

// The prefix ends in a dot, so "org.mpris.MediaPlayer2.demo" matches while the bare
// "org.mpris.MediaPlayer2" does not.
bool isPlayerName(const QString& name) { return name.startsWith(playerPrefix); }

// Any other status, and a value that is no string at all, counts as not playing.
bool isPlaying(const QVariant& status) { return status.toString() == QStringLiteral("Playing"); }

} // namespace

MprisPlayers::MprisPlayers(QDBusConnection bus) : m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return;
    // Both signals are connected before the names are listed, so a player that starts while
    // ListNames is under way is still noticed.
    m_bus.connect(busDaemonService, busDaemonPath, busDaemonService, QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
    // Any sender: the players' unique names are matched against what the bus said of their owners.
    m_bus.connect(QString(), playerPath, playerProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    readNames();
}

MprisPlayers::~MprisPlayers() = default;

std::set<pid_t> MprisPlayers::playingProcesses() const {
    std::lock_guard guard(m_lock);
    return m_playing;
}

void MprisPlayers::readNames() {
    QDBusMessage list =
        QDBusMessage::createMethodCall(busDaemonService, busDaemonPath, busDaemonService, QStringLiteral("ListNames"));
    // The watcher is a child of this object and so dies with it; its callback cannot run on a
    // destroyed MprisPlayers.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(list, playerCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError())
            return;
        for (const QString& name : reply.value())
            if (isPlayerName(name))
                readOwner(name);
    });
}

void MprisPlayers::readOwner(const QString& name) {
    QDBusMessage ask = QDBusMessage::createMethodCall(busDaemonService, busDaemonPath, busDaemonService, QStringLiteral("GetNameOwner"));
    ask << name;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, playerCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QString> reply = *call;
        // A name whose owner changed meanwhile was read anew from its NameOwnerChanged.
        if (!reply.isError() && !m_players.count(name))
            readPlayer(name, reply.value());
    });
}

void MprisPlayers::readPlayer(const QString& name, const QString& owner) {
    // The record must exist before the replies come, since their callbacks look it up. Process id
    // 0 and "not playing" keep it out of the published set until both answers are in, in whichever
    // order.
    m_players[name] = Player{owner, 0, false};
    QDBusMessage ask = QDBusMessage::createMethodCall(busDaemonService, busDaemonPath, busDaemonService,
                                                      QStringLiteral("GetConnectionUnixProcessID"));
    // Asking by unique name ties the process id to this owner, even if the well-known name passes
    // to another meanwhile.
    ask << owner;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, playerCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, owner](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<quint32> reply = *call;
        auto it = m_players.find(name);
        // The name may have vanished or changed hands during the call; without the owner check the
        // old process id would land in the new owner's record.
        if (reply.isError() || it == m_players.end() || it->second.owner != owner)
            return;
        it->second.pid = pid_t(reply.value());
        publish();
    });
    readStatus(name, owner);
}

void MprisPlayers::readStatus(const QString& name, const QString& owner) {
    QDBusMessage ask = QDBusMessage::createMethodCall(owner, playerPath, playerProperties, QStringLiteral("Get"));
    ask << playerInterface << playbackStatus;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, playerCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, owner](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        auto it = m_players.find(name);
        // A failed or late call leaves the last known state as it was.
        if (reply.isError() || it == m_players.end() || it->second.owner != owner)
            return;
        it->second.playing = isPlaying(reply.value().variant());
        publish();
    });
}

void MprisPlayers::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!isPlayerName(name))
        return;
    // On a handover both owners are set: the old record goes first, then readPlayer() starts
    // afresh with the new owner.
    if (!oldOwner.isEmpty())
        m_players.erase(name);
    if (!newOwner.isEmpty())
        readPlayer(name, newOwner);
    publish();
}

void MprisPlayers::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated, const QDBusMessage& message) {
    if (interface != playerInterface)
        return;
    // The loop runs on after a match because one connection may own several player names.
    // readStatus() neither adds nor removes records, so calling it here keeps the iteration valid.
    for (auto& [name, player] : m_players) {
        if (player.owner != message.service())
            continue;
        // The signal either carries the new value or just names the property as invalidated; in
        // the second case the value has to be fetched.
        if (auto it = changed.find(playbackStatus); it != changed.end())
            player.playing = isPlaying(*it);
        else if (invalidated.contains(playbackStatus))
            readStatus(name, player.owner);
    }
    publish();
}

// Recomputes the whole set, so callers need not know whether their change matters: with process
// 100 playing and 200 paused the result is {100}, and two names of one process yield one entry.
void MprisPlayers::publish() {
    std::set<pid_t> playing;
    for (const auto& [name, player] : m_players)
        if (player.playing && player.pid > 0)
            playing.insert(player.pid);
    {
        // The lock ends before the callback runs, so the callback may call playingProcesses()
        // without deadlocking on the same mutex.
        std::lock_guard guard(m_lock);
        if (playing == m_playing)
            return;
        m_playing = std::move(playing);
    }
    if (m_playingChanged)
        m_playingChanged();
}

} // namespace nokto
