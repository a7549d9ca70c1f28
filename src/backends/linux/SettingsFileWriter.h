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
#include <sys/types.h>
#include <thread>

namespace nokto {

// Writes the settings file on a thread of its own, so that a large file or a slow disk never holds up the
// main thread. Writes handed over while one is in progress are folded into one.
//
// A write applies only the keys the program changed, to the file as it is on disk at that moment: a hand
// edit saved a moment earlier, or a key the program does not know, stays as it is. The file is read again
// right before it is replaced, and when it changed meanwhile the write starts over. Each write replaces the
// file atomically (a hidden temporary file, fsync, rename), mode 0600. A file behind a symbolic link is
// replaced in the link's target folder with the target's permission bits, so the link stays a link; a link
// is never moved or replaced, and where it cannot be written through, the changes hold for this run only,
// with one log line.
//
// A file that does not read as settings (an editor saving in place may have written half of it, or the user
// left it broken) is never written over nor moved: the write waits until it reads whole, then merges into
// it. An in-place save that opened the file just before it was replaced lands in the replaced file; it is
// found there and put back, with the program's changes merged in. Only another kind of entry in the file's
// place (a FIFO, a folder) is moved aside, and the fresh file then holds all of the program's values.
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
    // Waits until everything handed over so far is written (or has failed and been logged, or waits for the
    // file to read whole).
    void flush();
    // Whether a write is pending or in progress; a write waiting for the file to read does not count.
    bool busy() const;
    // Whether a write waits for the file to read whole.
    bool waitsForFile() const;
    // The file reads whole now: a waiting write looks at it again at once.
    void lookAgain();

private:
    struct Job {
        SettingsChanges changes;
        std::map<std::string, Value> values;
    };
    enum class Attempt { finished, fileChangedMeanwhile, fileDoesNotRead };
    // Where the settings text really lives: the file itself, or the one its link leads to, with the
    // permission bits a new copy of it takes (a file behind a link keeps its own).
    struct Place {
        std::string path;
        std::string folder;
        std::string name;
        mode_t mode = 0600;
    };

    void run();
    void waitForWork(std::unique_lock<std::mutex>& lock);
    void keepWaiting(Job job);
    Attempt write(const Job& job);
    Attempt attemptWrite(const Job& job);
    Place placeOf(const RegularFileRead& onDisk) const;
    Attempt replace(const RegularFileRead& onDisk, const std::string& text);
    Attempt putBackSlippedInSave(int replaced, const RegularFileRead& onDisk, const std::string& written);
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
    // The pending write waits for the file to read whole: until told to look again, or a while has passed.
    bool m_waitingForFile = false;
    bool m_stopping = false;
    // Used on the writer's thread only: a link that cannot be written through is reported once, until a
    // write succeeds again.
    bool m_unwritableLinkReported = false;
    std::thread m_thread;
};

} // namespace nokto
