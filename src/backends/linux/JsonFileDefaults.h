#pragma once

// The settings store of the real desktop: one JSON object in "defaults.json" under `Paths::config()`.
//
// Construct it on the main thread once a Qt application object exists: `JsonFileDefaults defaults(paths);`.
// Change notices (the program's own writes and edits made by other processes alike) arrive on that thread
// through Qt's event loop.

#include "platform/CoalescedNotice.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// A typed key-value store kept in a JSON file: integers stay integers, reals reals, booleans booleans, and
// data is stored as `{"data": "<base64>"}`. A file that is missing, not JSON or not an object reads as empty
// and stays untouched until the program writes a setting. Writes replace the file atomically, mode 0600,
// and never go through a symbolic link.
class JsonFileDefaults final : public Defaults {
public:
    explicit JsonFileDefaults(const Paths& paths);
    ~JsonFileDefaults() override;
    JsonFileDefaults(const JsonFileDefaults&) = delete;
    JsonFileDefaults& operator=(const JsonFileDefaults&) = delete;

    Value value(const std::string& key) const override;
    void set(const std::string& key, const Value& value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    SubscriptionId onChange(std::function<void()> handler) override;
    void unsubscribe(SubscriptionId id) override;

    const std::string& filePath() const { return m_filePath; }

    // The values a file's text holds: empty when the text is not JSON or not an object.
    static std::map<std::string, Value> parse(const std::string& text);
    // The file's text for these values.
    static std::string serialize(const std::map<std::string, Value>& values);

private:
    void watchFolder();
    void onFolderEvent();
    void reload();
    void store();

    std::string m_folder;
    std::string m_filePath;
    std::map<std::string, Value> m_values;

    // Owns every queued callback, so none runs after the store is gone.
    QObject m_context;
    // Change notices, posted to Qt's event loop in m_context.
    CoalescedNotice m_changes;
    int m_watchDescriptor = -1;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
    // Editors write in several steps; the file is read again once they pause.
    QTimer m_reloadDelay;
};

} // namespace nokto
