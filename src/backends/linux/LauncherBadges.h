#pragma once

// The count badges apps send on the session bus, as launchers receive them: the `Update` signal of
// `com.canonical.Unity.LauncherEntry`, naming the app by "application://ID.desktop" and carrying "count" and
// "count-visible". Construct on the main thread once a Qt application object exists.

#include "platform/Badges.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

namespace nokto {

// Any process of the session may send such a signal, and a faked rise would light a watched app's window. So
// an update counts only when its sender runs as our user and is one of the named app's processes or a
// descendant of one; every other sender is dropped, with one log line per sender.
class LauncherBadges final : public QObject, public Badges {
    Q_OBJECT

public:
    // The running app a process belongs to (id and name), as the workspace knows it; asked on this thread.
    struct AppOfProcess {
        std::string id;
        std::string name;
    };
    using AppLookup = std::function<std::optional<AppOfProcess>(pid_t)>;
    // The parent of a process, none when it is gone; /proc by default.
    using ParentLookup = std::function<std::optional<pid_t>(pid_t)>;

    LauncherBadges(AppLookup appOf, std::function<void(const std::string&)> log,
                   QDBusConnection bus = QDBusConnection::sessionBus(), ParentLookup parentOf = {});
    ~LauncherBadges() override;

    std::optional<std::vector<BadgeItem>> read() const override;

    // The app id an "application://ID.desktop" URI names: a desktop-file id of letters, digits, '.', '-' and
    // '_' only, never a path; none for anything else.
    static std::optional<std::string> appIdOfURI(const std::string& uri);

    // Applies one update whose sender was identified; public for the tests of the sender rule.
    void applyUpdate(const std::string& sender, std::optional<uid_t> senderUid, std::optional<pid_t> senderPid,
                     const std::string& uri, const QVariantMap& properties);

private slots:
    void onUpdate(const QDBusMessage& message);

private:
    struct Entry {
        std::string title;
        long long count = 0;
        bool visible = false;
    };
    bool senderBelongsTo(pid_t pid, const std::string& appId, std::string& title) const;
    void dropSender(const std::string& sender, const std::string& why);

    AppLookup m_appOf;
    std::function<void(const std::string&)> m_log;
    QDBusConnection m_bus;
    ParentLookup m_parentOf;
    uid_t m_ownUid;
    bool m_connected = false;
    std::set<std::string> m_droppedSenders; // logged once each
    mutable std::mutex m_lock;               // guards the table: `read` runs on the news queue
    std::map<std::string, Entry> m_entries;
};

} // namespace nokto
