#pragma once

// The settings store of the real desktop: one JSON object in "defaults.json" under `Paths::config()`.
//
// Construct it on the main thread once a Qt application object exists: `JsonFileDefaults defaults(paths);`.
// Change notices (the program's own writes and edits made by other processes alike) arrive on that thread
// through Qt's event loop.

#include "backends/linux/SettingsDocument.h"
#include "backends/linux/SettingsFileWriter.h"
#include "platform/CoalescedNotice.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// A typed key-value store kept in a JSON file: integers stay integers, reals reals, booleans booleans, and
// data is stored as `{"data": "<base64>"}`. Keys the program does not know are kept as they are.
//
// Nothing of the user's is lost: a write changes only the keys the program changed, in the file as it is on
// disk at that moment, so an edit made by hand is never undone. A file that cannot be read as a JSON object
// (not JSON, not an object, nested too deep, no regular file, over 8 MB) is never overwritten. At start a
// plain file is moved aside to "defaults.json.unreadable-<UTC time>" (or, for a copy that only hands over to
// another, left in place) and the store starts empty. While running, a file that reads partly (an editor
// saving in place) is read again once it settles, and one still unreadable then keeps the last values read
// until it reads again; the program's writes wait meanwhile and then merge into what the user saved. A
// file kept behind a symbolic link is read and written through the link, and the link is never moved or
// replaced; a link to another user's file is refused and left as it is. Reads never block (FIFOs and
// devices are refused); writes are folded together and done off the main thread, replacing the file
// atomically, mode 0600 (a link's file keeps its own permission bits).
class JsonFileDefaults final : public Defaults {
public:
    using LogSink = SettingsFileWriter::LogSink;
    // What becomes of a file found unreadable at start: the running program moves it aside and says so; a
    // copy that only hands over to the running one leaves it, silently.
    enum class UnreadableAtStart { moveAside, leaveInPlace };
    // The largest file read; a larger one is treated as unreadable.
    static constexpr std::size_t sizeCap = 8 * 1024 * 1024;

    // Without a log sink, problems go to standard error.
    explicit JsonFileDefaults(const Paths& paths, LogSink log = {},
                              UnreadableAtStart atStart = UnreadableAtStart::moveAside);
    ~JsonFileDefaults() override;
    JsonFileDefaults(const JsonFileDefaults&) = delete;
    JsonFileDefaults& operator=(const JsonFileDefaults&) = delete;

    Value value(const std::string& key) const override;
    void readValue(const std::string& key, const std::function<void(const Value&)>& read) const override;
    void set(const std::string& key, const Value& value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    SubscriptionId onChange(std::function<void()> handler) override;
    void unsubscribe(SubscriptionId id) override;

    const std::string& filePath() const { return m_filePath; }
    // Waits until every change made so far is in the file.
    void flush();

    // The values a file's text holds: empty when the text is not JSON or not an object.
    static std::map<std::string, Value> parse(const std::string& text);
    // The values a file's text holds; none when the text is not JSON or not an object.
    static std::optional<std::map<std::string, Value>> parseObject(const std::string& text);
    // The file's text for these values.
    static std::string serialize(const std::map<std::string, Value>& values);

private:
    void readAtStart(UnreadableAtStart atStart);
    void watchFolder();
    void watchLinkTarget();
    void onFolderEvent();
    void reload();
    void notReadable(const std::string& reason);
    void keepLastValues(const std::string& reason);
    void store();
    void handOverToWriter();
    void log(const std::string& line) const;

    std::string m_folder;
    std::string m_filePath;
    LogSink m_log;
    std::map<std::string, Value> m_values;
    // The keys changed since the last handover to the writer; only these are written.
    SettingsChanges m_unwritten;
    // The file behind the settings file when that is a link, as last read; its folder is watched too.
    std::optional<std::string> m_linkTarget;
    // Set while the file does not read, so that a broken period is logged once.
    bool m_fileUnreadable = false;
    // Set when the file read partly and is waiting to settle before it is read again.
    bool m_readingSettles = false;
    // A write is waiting for the current event to end, so that a burst of changes is written once.
    bool m_storePending = false;
    SettingsFileWriter m_writer;

    // Owns every queued callback, so none runs after the store is gone.
    QObject m_context;
    // Change notices, posted to Qt's event loop in m_context.
    CoalescedNotice m_changes;
    int m_watchDescriptor = -1;
    int m_linkTargetWatch = -1;
    std::string m_linkTargetFolder;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
    // Editors write in several steps; the file is read again once they pause.
    QTimer m_reloadDelay;
};

} // namespace nokto
