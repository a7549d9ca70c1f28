// The log writer. Several processes of the program may append to the same file, and the folder may have
// been tampered with, so every line is written by opening the file anew without following links, under a
// whole-file record lock, and the file is rotated by rename once it has grown past the threshold.
//
// The record lock is never waited for: another process may hold it as long as it likes, and the caller may
// be the main thread. A line that cannot get it within a few milliseconds is queued, in order, and a
// background thread writes the queue once the lock is free, whole lines under the lock, so nothing is
// torn. The queue holds at most `LogFile::pendingCap` lines: a lock held for ever must not hold memory for
// ever, so the oldest lines go and one line in their place says how many.
//
// A message repeated word for word in a burst is written a few times and then counted (RepeatedLineFolder):
// a caller flooding the program cannot push the rest of the log's history out. A background thread writes
// the count once the burst's window has passed.
#include "common/Log.h"

#include "common/RepeatedLineFolder.h"
#include "common/Timestamps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

// Serialises the file work of all threads of this process; record locks only exclude other processes. It
// and the state it guards are never destroyed, so the background writer may outlive static destruction.
std::mutex& logWriteLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Lines waiting for the record lock, oldest first. Guarded by logWriteLock.
struct PendingLines {
    std::deque<std::string> lines;
    std::size_t dropped = 0; // the oldest lines let go since the queue was last written
    bool writerRunning = false;
};

PendingLines& pendingLines() {
    static auto* pending = new PendingLines;
    return *pending;
}

enum class WriteOutcome { written, lockBusy, skipped };

constexpr int lockAttempts = 5;                    // spread over about 5 ms
constexpr long lockRetryNanoseconds = 1'000'000;
constexpr auto backgroundRetry = std::chrono::milliseconds(20);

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
    static auto* folder = new std::string;
    return *folder;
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

bool setRecordLock(int descriptor, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(descriptor, F_SETLK, &lock) == 0;
}

// Takes the whole-file write lock without waiting on it: a few tries a millisecond apart.
bool tryWriteLock(int descriptor, int attempts) {
    for (int attempt = 0;; ++attempt) {
        if (setRecordLock(descriptor, F_WRLCK))
            return true;
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || attempt + 1 >= attempts)
            return false;
        const timespec pause{0, lockRetryNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
}

void unlockAndClose(int descriptor) {
    setRecordLock(descriptor, F_UNLCK);
    ::close(descriptor);
}

// Said once per log folder on standard error: the log itself cannot say that it is off. Holds logWriteLock.
void reportLogOff(const std::string& folder, const std::string& why) {
    static auto* reportedFor = new std::string;
    if (*reportedFor == folder)
        return;
    *reportedFor = folder;
    std::fprintf(stderr, "nokto: %s; the log is off\n", why.c_str());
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

// Writes `lines` (one or more whole lines) under the record lock, or answers that the lock is busy.
WriteOutcome writeLines(const std::string& folder, const std::string& lines, int lockTries) {
    if (folder.empty())
        return WriteOutcome::skipped;
    struct stat info {};
    std::error_code notCreated;
    if (::stat(folder.c_str(), &info) != 0)
        std::filesystem::create_directories(folder, notCreated);
    if (::lstat(folder.c_str(), &info) != 0) {
        reportLogOff(folder, "the log folder " + folder + " cannot be made (" +
                     (notCreated ? notCreated.message() : std::string(std::strerror(errno))) + ")");
        return WriteOutcome::skipped;
    }
    // A folder replaced by a link, even one to a real folder, is never written through.
    if (!S_ISDIR(info.st_mode)) {
        reportLogOff(folder, "the log folder " + folder + " is not a folder of its own (a symbolic link or a file)");
        return WriteOutcome::skipped;
    }
    const std::string logPath = folder + "/Umbrafold.log";
    if (isSymlink(logPath))
        return WriteOutcome::skipped;
    // Non-blocking: a FIFO put in the log's place must not hold the writer (it is refused below).
    const int descriptor =
        ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOSPC || errno == EDQUOT)
            reportLogOff(folder, "the log " + logPath + " cannot be written (" + std::strerror(errno) + ")");
        return WriteOutcome::skipped;
    }
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return WriteOutcome::skipped;
    }
    if (!tryWriteLock(descriptor, lockTries)) {
        ::close(descriptor);
        return WriteOutcome::lockBusy;
    }
    if (::fstat(descriptor, &info) != 0) {
        unlockAndClose(descriptor);
        return WriteOutcome::skipped;
    }
    if (static_cast<std::uint64_t>(info.st_size) <= LogFile::rotationThreshold) {
        writeAll(descriptor, lines);
        unlockAndClose(descriptor);
        return WriteOutcome::written;
    }
    rotateAndWrite(descriptor, info, logPath, folder + "/Umbrafold.old.log", lines);
    return WriteOutcome::written;
}

// One line of the log, as written: time, process and the escaped message.
std::string lineOf(std::string_view message) {
    std::string line = logTimestamp(systemWallTime());
    line += " [";
    line += std::to_string(::getpid());
    line += "] ";
    line += escapeLogMessage(message);
    line += '\n';
    return line;
}

// Queues a line behind the others, letting the oldest go past the cap. Holds logWriteLock.
void queueLine(std::string line) {
    PendingLines& pending = pendingLines();
    pending.lines.push_back(std::move(line));
    while (pending.lines.size() > LogFile::pendingCap) {
        pending.lines.pop_front();
        ++pending.dropped;
    }
}

// Writes the queued lines in one go, after the count of those dropped; true when the queue is empty
// afterwards. Holds logWriteLock.
bool writePendingLocked(int lockTries) {
    PendingLines& pending = pendingLines();
    if (pending.lines.empty())
        return true;
    std::string batch;
    if (pending.dropped > 0)
        batch = lineOf("log: " + std::to_string(pending.dropped) +
                       " older lines dropped while another process held the log's lock");
    for (const std::string& line : pending.lines)
        batch += line;
    if (writeLines(configuredFolder(), batch, lockTries) == WriteOutcome::lockBusy)
        return false;
    pending.lines.clear();
    pending.dropped = 0;
    return true;
}

// The background writer: retries the queue until it is written, then ends.
void startBackgroundWriter() {
    PendingLines& pending = pendingLines();
    if (pending.writerRunning)
        return;
    pending.writerRunning = true;
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(backgroundRetry);
            std::lock_guard guard(logWriteLock());
            if (writePendingLocked(1)) {
                pendingLines().writerRunning = false;
                return;
            }
        }
    }).detach();
}

// The repeats of a burst being counted, and whether a thread waits to write their count. Never destroyed,
// like the writer's state; never held while a line is written.
struct Repeats {
    std::mutex lock;
    RepeatedLineFolder folder;
    bool flusherRunning = false;
};

Repeats& repeats() {
    static auto* state = new Repeats;
    return *state;
}

void writeMessage(std::string_view message);

// Writes the counts of bursts whose window has passed, until no burst is counted any more.
void startRepeatFlusher() {
    Repeats& state = repeats();
    if (state.flusherRunning)
        return;
    state.flusherRunning = true;
    std::thread([] {
        for (;;) {
            std::vector<std::string> due;
            std::optional<RepeatedLineFolder::Clock::time_point> next;
            {
                std::lock_guard guard(repeats().lock);
                due = repeats().folder.takeDue(RepeatedLineFolder::Clock::now());
                next = repeats().folder.nextDue();
                if (due.empty() && !next) {
                    repeats().flusherRunning = false;
                    return;
                }
            }
            for (const std::string& line : due)
                writeMessage(line);
            if (next)
                std::this_thread::sleep_until(*next);
        }
    }).detach();
}

// Whether the message is a repeat to count instead of writing; counts whose time has come go into `due`.
bool foldsAsRepeat(std::string_view message, std::vector<std::string>& due) {
    Repeats& state = repeats();
    std::lock_guard guard(state.lock);
    if (state.folder.take(message, RepeatedLineFolder::Clock::now(), due) == RepeatedLineFolder::Verdict::write)
        return false;
    startRepeatFlusher();
    return true;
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
    std::vector<std::string> due;
    const bool folded = foldsAsRepeat(message, due);
    for (const std::string& line : due)
        writeMessage(line);
    if (!folded)
        writeMessage(message);
}

namespace {

// The hook, then the file: every line written goes this way.
void writeMessage(std::string_view message) {
    LogHook hook = nullptr;
    {
        std::lock_guard guard(logHookLock());
        hook = logHook();
    }
    // The hook runs before any lock of the writer is taken, so its own lock never nests inside them.
    if (hook)
        hook(message);

    std::lock_guard guard(logWriteLock());
    std::string line = lineOf(message);
    // Lines already waiting go first, so the order in the file is the order of the calls.
    PendingLines& pending = pendingLines();
    if (!pending.lines.empty()) {
        queueLine(std::move(line));
        writePendingLocked(1); // one try, no wait: the background writer keeps trying
        return;
    }
    if (writeLines(configuredFolder(), line, lockAttempts) == WriteOutcome::lockBusy) {
        queueLine(std::move(line));
        startBackgroundWriter();
    }
}

} // namespace

void setLogHook(LogHook hook) {
    std::lock_guard guard(logHookLock());
    logHook() = hook;
}

void LogFile::configure(const std::string& folder) {
    // Repeats counted so far belong to the log they were counted for.
    std::vector<std::string> counted;
    {
        std::lock_guard guard(repeats().lock);
        counted = repeats().folder.takeDue(RepeatedLineFolder::Clock::now(), true);
        repeats().folder = RepeatedLineFolder();
    }
    for (const std::string& line : counted)
        writeMessage(line);
    std::lock_guard guard(logWriteLock());
    configuredFolder() = folder;
}

std::string LogFile::folder() {
    std::lock_guard guard(logWriteLock());
    return configuredFolder();
}

bool LogFile::writePending(std::chrono::milliseconds patience) {
    // The counts of bursts still open are written first: the run may be ending.
    std::vector<std::string> counted;
    {
        std::lock_guard guard(repeats().lock);
        counted = repeats().folder.takeDue(RepeatedLineFolder::Clock::now(), true);
    }
    for (const std::string& line : counted)
        writeMessage(line);
    std::lock_guard guard(logWriteLock());
    const int tries = std::max(1, static_cast<int>(patience.count()));
    return writePendingLocked(tries);
}

std::string LogFile::logPath() { return folder() + "/Umbrafold.log"; }
std::string LogFile::oldLogPath() { return folder() + "/Umbrafold.old.log"; }

} // namespace nokto
