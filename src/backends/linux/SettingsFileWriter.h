#pragma once

#include "backends/linux/RegularFile.h"
#include "backends/linux/SettingsDocument.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace nokto {

// Writes the settings file on a thread of its own, so that a large file or a slow disk never holds up the
// main thread. Writes handed over while one is in progress are folded into one.
//
// A write applies only the keys the program changed, to the file as it is on disk at that moment: a hand
// edit saved a moment earlier, or a key the program does not know, stays as it is. The file is read again
// right before it is replaced, and when it changed meanwhile the write starts over. Each write replaces the
// file atomically (a hidden temporary file, fsync, rename), mode 0600. A file behind a symbolic link is
// replaced in the link's target folder, so the link stays a link; where that cannot be done, the changes
// hold for this run only, with one log line. A file in its place that does not read as settings (or is no
// regular file) is moved aside first, never overwritten; the fresh file then holds all of the program's values.
class SettingsFileWriter {
public:
    using LogSink = std::function<void(const std::string&)>;

    SettingsFileWriter(std::string folder, std::string name, std::size_t sizeCap, LogSink log);
    // Writes what is still pending, then ends the thread.
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter&) = delete;
    SettingsFileWriter& operator=(const SettingsFileWriter&) = delete;

    // Hands over the program's changes since the last handover and all of its values now (for a file that
    // has to be started afresh). A key changed again before the write keeps its latest change.
    void store(SettingsChanges changes, std::map<std::string, Value> values);
    // Waits until everything handed over so far is written (or has failed and been logged).
    void flush();
    // Whether a write is pending or in progress.
    bool busy() const;

private:
    struct Job {
        SettingsChanges changes;
        std::map<std::string, Value> values;
    };
    enum class Attempt { finished, fileChangedMeanwhile };

    void run();
    void write(const Job& job);
    Attempt attemptWrite(const Job& job);
    bool moveAside(const std::string& reason, int& error);
    void reportUnwritableLink(const std::string& problem);

    const std::string m_folder;
    const std::string m_name;
    const std::size_t m_sizeCap;
    const LogSink m_log;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_pending;
    bool m_writing = false;
    bool m_stopping = false;
    // Used on the writer's thread only: a link that cannot be written through is reported once, until a
    // write succeeds again.
    bool m_unwritableLinkReported = false;
    std::thread m_thread;
};

} // namespace nokto
