// The log writer. Several processes of the program may append to the same file, and the folder may have
// been tampered with, so every line is written by opening the file anew without following links, under a
// whole-file record lock, and the file is rotated by rename once it has grown past the threshold.
#include "common/Log.h"

#include "common/FlightRecorder.h"
#include "common/Timestamps.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

using LogHook = void (*)(std::string_view);

// Serialises the file work of all threads of this process; record locks only exclude other processes.
std::mutex& logWriteLock() {
    static std::mutex lock;
    return lock;
}

std::mutex& logHookLock() {
    static std::mutex lock;
    return lock;
}

LogHook& logHook() {
    static LogHook hook = nullptr;
    return hook;
}

// Guarded by logWriteLock.
std::string& configuredFolder() {
    static std::string folder;
    return folder;
}

// Writes as much as the file takes; the rest of a short write is dropped, as a log line is not worth a
// retry loop on a file that refuses it.
void writeAll(int descriptor, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result <= 0)
            return;
        written += static_cast<std::size_t>(result);
    }
}

void setRecordLock(int descriptor, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    ::fcntl(descriptor, F_SETLKW, &lock);
}

void unlockAndClose(int descriptor) {
    setRecordLock(descriptor, F_UNLCK);
    ::close(descriptor);
}

bool isSymlink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Renames the full log away and writes the line into a fresh file. `descriptor` is the full file, still
// record-locked; it is released and closed here on every path.
void rotateAndWrite(int descriptor, const struct stat& openFile, const std::string& logPath,
                    const std::string& oldPath, const std::string& line) {
    struct stat current {};
    const bool stillOurs = ::lstat(logPath.c_str(), &current) == 0 && S_ISREG(current.st_mode) &&
                           current.st_dev == openFile.st_dev && current.st_ino == openFile.st_ino;
    // Another writer that already rotated leaves a different file at the path; append to that one instead.
    if (stillOurs) {
        if (isSymlink(oldPath) || isSymlink(logPath)) {
            unlockAndClose(descriptor);
            return;
        }
        struct stat old {};
        if (::lstat(oldPath.c_str(), &old) == 0) {
            if (!S_ISREG(old.st_mode)) {
                unlockAndClose(descriptor);
                return;
            }
            ::unlink(oldPath.c_str());
        }
        if (::rename(logPath.c_str(), oldPath.c_str()) != 0) {
            unlockAndClose(descriptor);
            return;
        }
    }
    // Exclusive create lets exactly one writer make the new file; the others append to it.
    int fresh = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fresh < 0 && errno == EEXIST)
        fresh = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    unlockAndClose(descriptor);
    if (fresh < 0)
        return;
    struct stat info {};
    if (::fstat(fresh, &info) == 0 && S_ISREG(info.st_mode))
        writeAll(fresh, line);
    ::close(fresh);
}

void writeLine(const std::string& folder, const std::string& line) {
    if (folder.empty())
        return;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    // A folder replaced by a link, even one to a real folder, is never written through.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    const std::string logPath = folder + "/Umbrafold.log";
    if (isSymlink(logPath))
        return;
    const int descriptor = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    setRecordLock(descriptor, F_WRLCK);
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        unlockAndClose(descriptor);
        return;
    }
    if (static_cast<std::uint64_t>(info.st_size) <= LogFile::rotationThreshold) {
        writeAll(descriptor, line);
        unlockAndClose(descriptor);
        return;
    }
    rotateAndWrite(descriptor, info, logPath, folder + "/Umbrafold.old.log", line);
}

void appendHex(std::string& out, unsigned value, const char* prefix, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*X", prefix, digits, value);
    out += text;
}

} // namespace

std::string escapeLogMessage(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte == '\n')
            out += "\\n";
        else if (byte == '\r')
            out += "\\r";
        else if (byte == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            appendHex(out, byte, "\\x", 2);
        else if (byte == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            // C1 controls (NEL among them) end lines for some readers.
            appendHex(out, static_cast<unsigned char>(message[i + 1]), "\\u", 4);
            ++i;
        } else
            out += static_cast<char>(byte);
    }
    return out;
}

void logLine(std::string_view message) {
    LogHook hook = nullptr;
    {
        std::lock_guard guard(logHookLock());
        hook = logHook();
    }
    // The hook runs before any lock of the writer is taken, so its own lock never nests inside them.
    if (hook)
        hook(message);

    std::lock_guard guard(logWriteLock());
    std::string line = logTimestamp(systemWallTime());
    line += " [";
    line += std::to_string(::getpid());
    line += "] ";
    line += escapeLogMessage(message);
    line += '\n';
    writeLine(configuredFolder(), line);
}

void installLogHook() {
    std::lock_guard guard(logHookLock());
    logHook() = &flightRecordLogLine;
}

void flightRecordLogLine(std::string_view message) {
    if (message.starts_with("geometry:"))
        return;
    FlightRecorder::shared().record("log", std::string(message), "", systemWallTime());
}

void LogFile::configure(const std::string& folder) {
    std::lock_guard guard(logWriteLock());
    configuredFolder() = folder;
}

std::string LogFile::folder() {
    std::lock_guard guard(logWriteLock());
    return configuredFolder();
}

std::string LogFile::logPath() { return folder() + "/Umbrafold.log"; }
std::string LogFile::oldLogPath() { return folder() + "/Umbrafold.old.log"; }

} // namespace nokto
