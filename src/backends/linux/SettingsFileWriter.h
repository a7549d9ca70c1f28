#pragma once

#include "backends/linux/RegularFile.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

namespace nokto {

// Writes the settings file on a thread of its own, so that a large file or a slow disk never holds up the
// main thread. Writes handed over while one is in progress are folded into one: only the latest is written.
// Each write replaces the file atomically (a hidden temporary file, fsync, rename), mode 0600. A file in
// its place that does not read as settings (or is no regular file) is moved aside first, never overwritten.
class SettingsFileWriter {
public:
    using LogSink = std::function<void(const std::string&)>;
    // Whether a file's text reads as settings.
    using TextCheck = std::function<bool(const std::string&)>;

    SettingsFileWriter(std::string folder, std::string name, std::size_t sizeCap, TextCheck readsAsSettings,
                       LogSink log);
    // Writes what is still pending, then ends the thread.
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter&) = delete;
    SettingsFileWriter& operator=(const SettingsFileWriter&) = delete;

    // Hands over the next contents; `makeText` runs on the writer's thread.
    void store(std::function<std::string()> makeText);
    // Waits until everything handed over so far is written (or has failed and been logged).
    void flush();
    // Whether a write is pending or in progress.
    bool busy() const;
    // Whether the file now at the path is the one this writer last put there.
    bool isOwnFile(const FileIdentity& identity) const;

private:
    void run();
    void write(const std::string& text);
    bool makeRoomForWrite(const std::string& path);

    const std::string m_folder;
    const std::string m_name;
    const std::size_t m_sizeCap;
    const TextCheck m_readsAsSettings;
    const LogSink m_log;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<std::string()> m_pending;
    bool m_writing = false;
    bool m_stopping = false;
    FileIdentity m_written;
    std::thread m_thread;
};

} // namespace nokto
