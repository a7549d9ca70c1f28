#include "backends/linux/JsonFileDefaults.h"

#include "backends/linux/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

constexpr const char* fileName = "defaults.json";
constexpr int reloadDelayMilliseconds = 50;
// A file that read half written is read again after the next notice, or after this long without one.
constexpr int settleMilliseconds = 250;
// The settings folder and a link target's folder: the file's own events (each write of a save in place
// included, so that a read waits for its end) and the folder's removal or move.
constexpr std::uint32_t watchedEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                        IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

std::optional<std::map<std::string, Value>> JsonFileDefaults::parseObject(const std::string& text) {
    return SettingsDocument::read(text).values;
}

std::map<std::string, Value> JsonFileDefaults::parse(const std::string& text) {
    return parseObject(text).value_or(std::map<std::string, Value>());
}

std::string JsonFileDefaults::serialize(const std::map<std::string, Value>& values) {
    return SettingsDocument::write(values);
}

JsonFileDefaults::JsonFileDefaults(const Paths& paths, LogSink log, UnreadableAtStart atStart)
    : m_folder(paths.config()), m_filePath(m_folder + "/" + fileName), m_log(std::move(log)),
      m_writer(m_folder, fileName, sizeCap, [this](const std::string& line) { this->log(line); }),
      // One notice per burst of changes, after the current event.
      m_changes([this](std::function<void()> work) {
          QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
      }) {
    m_reloadDelay.setSingleShot(true);
    QObject::connect(&m_reloadDelay, &QTimer::timeout, &m_context, [this] { reload(); });
    readAtStart(atStart);
    watchFolder();
    watchLinkTarget();
}

JsonFileDefaults::~JsonFileDefaults() {
    // The last changes still reach the file; the writer finishes them before its thread ends.
    if (m_storePending)
        handOverToWriter();
    if (m_watchNotifier) {
        const int fd = static_cast<int>(m_watchNotifier->socket());
        m_watchNotifier.reset();
        ::close(fd);
    }
}

void JsonFileDefaults::log(const std::string& line) const {
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "nokto: %s\n", line.c_str());
}

// A plain file that does not read is set aside once, so that the user's text survives the program's next
// write. A link is the user's and stays, whatever it leads to; writes wait until its file reads.
void JsonFileDefaults::readAtStart(UnreadableAtStart atStart) {
    const RegularFileRead read = readRegularFile(m_filePath, sizeCap);
    if (read.outcome == RegularFileRead::Outcome::missing)
        return;
    // Watched even while it does not read, so that its mending is seen.
    m_linkTarget = read.linkTarget;
    std::string reason = read.reason;
    if (read.outcome == RegularFileRead::Outcome::read) {
        SettingsDocument::Reading reading = SettingsDocument::read(read.text);
        if (reading.values) {
            m_values = std::move(*reading.values);
            return;
        }
        reason = reading.reason;
    }
    m_fileUnreadable = true;
    // A copy that only hands over leaves the file to the running copy, which has already reported it.
    if (atStart == UnreadableAtStart::leaveInPlace)
        return;
    if (read.throughLink) {
        log(std::string("settings: ") + fileName + " could not be read (" + reason +
            "); starting with empty settings, the link is kept");
        return;
    }
    int error = 0;
    if (const auto aside = moveAsideUnreadable(m_folder, fileName, std::time(nullptr), error)) {
        log(std::string("settings: ") + fileName + " could not be read (" + reason + "); moved aside to " + *aside +
            "; starting with empty settings");
        m_fileUnreadable = false;
        return;
    }
    log(std::string("settings: ") + fileName + " could not be read (" + reason + ") nor moved aside (" +
        std::strerror(error) + "); starting with empty settings, the file is kept");
}

Value JsonFileDefaults::value(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? Value() : it->second;
}

void JsonFileDefaults::readValue(const std::string& key, const std::function<void(const Value&)>& read) const {
    static const Value missing;
    auto it = m_values.find(key);
    read(it == m_values.end() ? missing : it->second);
}

void JsonFileDefaults::set(const std::string& key, const Value& value) {
    if (value.isMissing()) {
        remove(key);
        return;
    }
    m_values[key] = value;
    m_unwritten[key] = value;
    store();
    m_changes.announce();
}

void JsonFileDefaults::remove(const std::string& key) {
    if (m_values.erase(key) == 0)
        return;
    m_unwritten[key] = std::nullopt;
    store();
    m_changes.announce();
}

std::vector<std::string> JsonFileDefaults::keys() const {
    std::vector<std::string> result;
    for (const auto& [key, value] : m_values)
        result.push_back(key);
    return result;
}

SubscriptionId JsonFileDefaults::onChange(std::function<void()> handler) {
    return m_changes.subscribe(std::move(handler));
}

void JsonFileDefaults::unsubscribe(SubscriptionId id) { m_changes.unsubscribe(id); }

void JsonFileDefaults::flush() {
    if (m_storePending)
        handOverToWriter();
    m_writer.flush();
}

// Changes made during one event are written once, after it.
void JsonFileDefaults::store() {
    if (m_storePending)
        return;
    m_storePending = true;
    QMetaObject::invokeMethod(&m_context, [this] { handOverToWriter(); }, Qt::QueuedConnection);
}

// The writer gets the changed keys, and a copy of every value for a file it has to start afresh. A failed
// write keeps the values for this run; the writer logs the reason.
void JsonFileDefaults::handOverToWriter() {
    if (!m_storePending)
        return;
    m_storePending = false;
    m_writer.store(std::exchange(m_unwritten, {}), m_values);
}

// The folder is watched rather than the file: editors and our own writes replace the file, which would end a
// watch on the file itself. The folder is created (private) so that it can be watched from the start.
void JsonFileDefaults::watchFolder() {
    if (int error = 0; !makePrivateFolder(m_folder, error)) {
        log("settings: cannot create " + m_folder + " (" + std::strerror(error) + ")");
        return;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        log("settings: cannot watch " + m_folder + " (" + std::strerror(errno) + ")");
        return;
    }
    m_watchDescriptor = ::inotify_add_watch(fd, m_folder.c_str(), watchedEvents);
    if (m_watchDescriptor < 0) {
        log("settings: cannot watch " + m_folder + " (" + std::strerror(errno) + ")");
        ::close(fd);
        return;
    }
    m_watchNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_watchNotifier.get(), &QSocketNotifier::activated, &m_context, [this] { onFolderEvent(); });
}

// Edits of a file kept behind a link happen in the link target's folder, which is watched as well. Both
// watches may be one, when the target lives in the settings folder.
void JsonFileDefaults::watchLinkTarget() {
    const std::string folder = m_linkTarget ? splitPath(*m_linkTarget).first : std::string();
    if (!m_watchNotifier || folder == m_linkTargetFolder)
        return;
    const int fd = static_cast<int>(m_watchNotifier->socket());
    if (m_linkTargetWatch >= 0 && m_linkTargetWatch != m_watchDescriptor)
        ::inotify_rm_watch(fd, m_linkTargetWatch);
    m_linkTargetWatch = -1;
    m_linkTargetFolder = folder;
    if (folder.empty())
        return;
    m_linkTargetWatch = ::inotify_add_watch(fd, folder.c_str(), watchedEvents);
    if (m_linkTargetWatch < 0)
        log("settings: cannot watch " + folder + " (" + std::strerror(errno) + ")");
}

void JsonFileDefaults::onFolderEvent() {
    const int fd = static_cast<int>(m_watchNotifier->socket());
    alignas(inotify_event) char buffer[4096];
    bool touched = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            const bool aboutFolder = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            const bool settingsFile = event->wd == m_watchDescriptor && name == fileName;
            const bool linkTarget = event->wd == m_linkTargetWatch && m_linkTarget &&
                                    name == splitPath(*m_linkTarget).second;
            touched |= aboutFolder || settingsFile || linkTarget;
            // A link target's folder that went away is watched afresh by the next read that finds it.
            if ((event->mask & IN_IGNORED) != 0 && event->wd == m_linkTargetWatch &&
                m_linkTargetWatch != m_watchDescriptor) {
                m_linkTargetWatch = -1;
                m_linkTargetFolder.clear();
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (touched)
        m_reloadDelay.start(reloadDelayMilliseconds);
}

// Takes in what another process wrote. Our own writes come back here too: they hold our values and what
// was merged into them from the disk. While one is still on its way, the file is looked at again once it
// is done; one that waits for the file to read whole is let go first, and its result read after.
void JsonFileDefaults::reload() {
    if (m_storePending || m_writer.busy()) {
        m_reloadDelay.start(reloadDelayMilliseconds);
        return;
    }
    const RegularFileRead read = readRegularFile(m_filePath, sizeCap);
    // A link's file is watched even while it does not read; a refusal that names no file keeps the watch.
    if (read.outcome != RegularFileRead::Outcome::refused || read.linkTarget) {
        m_linkTarget = read.linkTarget;
        watchLinkTarget();
    }
    std::map<std::string, Value> values;
    if (read.outcome == RegularFileRead::Outcome::refused) {
        notReadable(read.reason);
        return;
    }
    if (read.outcome == RegularFileRead::Outcome::read) {
        SettingsDocument::Reading reading = SettingsDocument::read(read.text);
        if (!reading.values) {
            notReadable(reading.reason);
            return;
        }
        values = std::move(*reading.values);
    }
    m_readingSettles = false;
    if (m_fileUnreadable)
        log(std::string("settings: ") + fileName + " reads again");
    m_fileUnreadable = false;
    if (m_writer.waitsForFile()) {
        m_writer.lookAgain();
        m_reloadDelay.start(reloadDelayMilliseconds);
        return;
    }
    if (values == m_values)
        return;
    m_values = std::move(values);
    m_changes.announce();
}

// A file read in the middle of a save in place reads partly: it is read again once it settles, and only a
// file still unreadable then is reported. The values read last stay meanwhile.
void JsonFileDefaults::notReadable(const std::string& reason) {
    if (m_fileUnreadable)
        return;
    if (!m_readingSettles) {
        m_readingSettles = true;
        m_reloadDelay.start(settleMilliseconds);
        return;
    }
    m_readingSettles = false;
    keepLastValues(reason);
}

// An editor saving half a change must not drop every setting: the values read last stay until the file
// reads again.
void JsonFileDefaults::keepLastValues(const std::string& reason) {
    m_fileUnreadable = true;
    log(std::string("settings: ") + fileName + " could not be read (" + reason +
        "); keeping the last values read until it reads again");
}

} // namespace nokto
