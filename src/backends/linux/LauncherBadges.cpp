/*
 * Turns launcher-entry signals into a table of badges keyed by app id. onUpdate parses a signal
 * and asks the bus daemon two asynchronous questions about its sender; applyUpdate then checks the
 * URI, the user and the process tree, in that order, before it touches the table. read copies the
 * visible rows out under the mutex that applyUpdate writes under. Refused signals end in
 * dropSender, which logs the first refusal of a sender and stays silent on later ones.
 */
#include "backends/linux/LauncherBadges.h"

#include "backends/linux/BusMessageLimit.h"
#include "backends/linux/ProcStat.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <unistd.h>

namespace nokto {

namespace {

const QString entryInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
constexpr int daemonTimeoutMilliseconds = 5000;
// How far up the process tree a sender may sit below the app's own process.
constexpr int maxAncestors = 32;

// The ASCII ranges are spelled out so the locale has no say, and '/' is not among them, so an
// accepted id cannot hold a path.
bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// One question to the bus daemon about a connection; `done` gets the number it answered, or none.
void askDaemon(const QDBusConnection& bus, const QString& method, const QString& busName,
               std::function<void(std::optional<uint>)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call << busName;
    // The watcher has no parent and is its own connection context, so it lives until it answers,
    // even if the asker is gone by then. Callbacks passed as `done` must therefore guard the
    // objects they use.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, daemonTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done = std::move(done)] {
        const QDBusMessage reply = watcher->reply();
        std::optional<uint> value;
        bool isNumber = false;
        // An error reply, a timeout included, leaves the value empty but still reaches `done`;
        // onUpdate counts answers and relies on hearing about failures too.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            const uint number = reply.arguments().first().toUInt(&isNumber);
            if (isNumber)
                value = number;
        }
        done(value);
        watcher->deleteLater();
    });
}

} // namespace

LauncherBadges::LauncherBadges(AppLookup appOf, std::function<void(const std::string&)> log, QDBusConnection bus,
                               ParentLookup parentOf)
    : m_appOf(std::move(appOf)), m_log(std::move(log)), m_bus(std::move(bus)), m_parentOf(std::move(parentOf)),
      m_ownUid(::getuid()) {
    if (!m_parentOf)
        m_parentOf = [](pid_t pid) -> std::optional<pid_t> {
            const auto stat = readProcStat(pid);
            return stat ? std::optional<pid_t>(stat->parent) : std::nullopt;
        };
    if (m_bus.isConnected()) {
        keepBusReading(m_bus);
        // The empty service and path match signals from any sender and any object, as each app
        // emits from its own connection. Who sent a signal is therefore settled per message, not
        // here.
        m_connected = m_bus.connect(QString(), QString(), entryInterface, QStringLiteral("Update"), this,
                                    SLOT(onUpdate(QDBusMessage)));
    }
    if (!m_connected && m_log)
        m_log("news: the badges of launcher entries cannot be received: " +
              m_bus.lastError().message().toStdString());
}

LauncherBadges::~LauncherBadges() {
    if (m_connected)
        m_bus.disconnect(QString(), QString(), entryInterface, QStringLiteral("Update"), this,
                         SLOT(onUpdate(QDBusMessage)));
}

std::optional<std::vector<BadgeItem>> LauncherBadges::read() const {
    std::lock_guard<std::mutex> hold(m_lock);
    // None means the badges cannot be known; an empty list means the bus is up and no app shows a
    // badge.
    if (!m_connected || !m_bus.isConnected())
        return std::nullopt;
    std::vector<BadgeItem> items;
    // Hidden rows stay in the table with their count, so a later "count-visible" alone brings the
    // old number back. A visible zero is reported as "0".
    for (const auto& [id, entry] : m_entries)
        if (entry.visible)
            items.push_back({id, entry.title.empty() ? std::nullopt : std::optional<std::string>(entry.title),
                             std::to_string(entry.count)});
    return items;
}

std::optional<std::string> LauncherBadges::appIdOfURI(const std::string& uri) {
    static const std::string scheme = "application://";
    static const std::string suffix = ".desktop";
    if (uri.size() <= scheme.size() + suffix.size() || uri.compare(0, scheme.size(), scheme) != 0 ||
        uri.compare(uri.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    std::string id = uri.substr(scheme.size(), uri.size() - scheme.size() - suffix.size());
    if (id.empty() || id.size() > 255 || id.front() == '.')
        return std::nullopt;
    for (char c : id)
        if (!isIdCharacter(c))
            return std::nullopt;
    return id;
}

void LauncherBadges::onUpdate(const QDBusMessage& message) {
    const std::string sender = message.service().toStdString();
    const QList<QVariant> args = message.arguments();
    // The size test comes before the text is converted and copied into the callbacks.
    if (args.size() != 2 || args[0].userType() != QMetaType::QString || overBusTextLimit(args[0].toString())) {
        dropSender(sender, "not a launcher update");
        return;
    }
    const std::string uri = args[0].toString().toStdString();
    QVariantMap properties;
    // QtDBus hands over a received map still marshalled, as a QDBusArgument; a plain variant goes
    // through toMap, which gives an empty map for other types.
    if (args[1].canConvert<QDBusArgument>())
        properties = qdbus_cast<QVariantMap>(args[1].value<QDBusArgument>());
    else
        properties = args[1].toMap();
    // Both answers are asked at once; the update is applied when the second arrives.
    struct Asked {
        std::optional<uint> uid;
        std::optional<uint> pid;
        int answers = 0;
    };
    auto asked = std::make_shared<Asked>();
    QPointer<LauncherBadges> self(this);
    auto answered = [self, asked, sender, uri, properties] {
        // The first answer brings the count to 1 and returns, the second to 2 and goes on,
        // whichever question it belongs to. `self` turns null when the object is destroyed while
        // the questions are out.
        if (++asked->answers < 2 || !self)
            return;
        self->applyUpdate(sender, asked->uid ? std::optional<uid_t>(*asked->uid) : std::nullopt,
                          asked->pid ? std::optional<pid_t>(static_cast<pid_t>(*asked->pid)) : std::nullopt, uri,
                          properties);
    };
    const QString name = message.service();
    askDaemon(m_bus, QStringLiteral("GetConnectionUnixUser"), name, [asked, answered](std::optional<uint> uid) {
        asked->uid = uid;
        answered();
    });
    askDaemon(m_bus, QStringLiteral("GetConnectionUnixProcessID"), name, [asked, answered](std::optional<uint> pid) {
        asked->pid = pid;
        answered();
    });
}

void LauncherBadges::applyUpdate(const std::string& sender, std::optional<uid_t> senderUid,
                                 std::optional<pid_t> senderPid, const std::string& uri,
                                 const QVariantMap& properties) {
    const std::optional<std::string> appId = appIdOfURI(uri);
    if (!appId) {
        dropSender(sender, "not a desktop-entry id");
        return;
    }
    // An unknown user is refused like a foreign one, so a failed daemon answer never lets an
    // update through.
    if (!senderUid || *senderUid != m_ownUid) {
        dropSender(sender, senderUid ? "another user" : "its user is unknown");
        return;
    }
    std::string title;
    // A process number too large for pid_t turns negative in onUpdate's cast and is refused here.
    if (!senderPid || *senderPid <= 0 || !senderBelongsTo(*senderPid, *appId, title)) {
        dropSender(sender, "not a process of " + *appId);
        return;
    }
    // The lock is taken only after the sender has been checked, so the process lookups do not hold
    // up read.
    std::lock_guard<std::mutex> hold(m_lock);
    // The first accepted update creates a hidden row with count 0. A key that is absent leaves its
    // field alone: "count" 3 followed by a separate "count-visible" true shows "3".
    Entry& entry = m_entries[*appId];
    entry.title = title;
    if (properties.contains(QStringLiteral("count"))) {
        bool isNumber = false;
        const qlonglong count = properties.value(QStringLiteral("count")).toLongLong(&isNumber);
        if (isNumber)
            entry.count = count < 0 ? 0 : count;
    }
    if (properties.contains(QStringLiteral("count-visible")))
        entry.visible = properties.value(QStringLiteral("count-visible")).toBool();
}

// The sender is the app's own process or sits below one of its processes.
bool LauncherBadges::senderBelongsTo(pid_t pid, const std::string& appId, std::string& title) const {
    pid_t at = pid;
    // The walk asks about the sender first, then each parent. If 900 is a helper and its parent
    // 850 the app, step 0 misses and step 1 matches. It ends at pid 1 or after 32 processes, and
    // `title` is written only on a match.
    for (int step = 0; step < maxAncestors && at > 1; ++step) {
        if (const auto app = m_appOf(at); app && app->id == appId) {
            title = app->name;
            return true;
        }
        const auto parent = m_parentOf(at);
        if (!parent)
            return false;
        at = *parent;
    }
    return false;
}

void LauncherBadges::dropSender(const std::string& sender, const std::string& why) {
    // Only the name decides, so a second refusal for a different reason is not logged. The set
    // needs no lock because read does not touch it.
    if (!m_droppedSenders.insert(sender).second)
        return;
    if (m_log)
        m_log("news: badge signal from " + (sender.empty() ? std::string("an unnamed sender") : sender) +
              " dropped (" + why + ")");
}

} // namespace nokto
