#include "backends/linux/SettingsFileWriter.h"

#include "backends/linux/RegularFile.h"
#include "common/PrivateFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace nokto {

namespace {

// An editor's save is one rename, a script's a few writes: a file still changing after this many looks
// waits like a file that does not read.
constexpr int writeAttempts = 20;
constexpr auto pauseBetweenAttempts = std::chrono::milliseconds(10);
// A waiting write looks at the file again this often even when no one says it reads again.
constexpr auto waitingLook = std::chrono::seconds(1);
// An in-place save that opened the replaced file just before the rename has truncated it by then.
constexpr auto slipInGrace = std::chrono::milliseconds(3);
// How long a save found in the replaced file may take to read whole.
constexpr int settleLooks = 200;
constexpr auto settleLookPause = std::chrono::milliseconds(10);

// What the file at the path was when it was read, so that the look right before the replace can tell a
// change made meanwhile (an edit in place may keep the size and even the time).
bool sameAsRead(const RegularFileRead& before, const RegularFileRead& now) {
    return now.outcome == before.outcome && now.identity == before.identity && now.text == before.text &&
           now.linkTarget == before.linkTarget;
}

bool readsAsSettings(const std::optional<std::string>& text) {
    return text && SettingsDocument::read(*text).values.has_value();
}

// A descriptor closed when it goes.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile() { reset(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Opens the very file that was read, so that it can be looked into once it has been replaced.
bool holdFileRead(HeldFile& held, const std::string& path, const FileIdentity& identity) {
    held.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    return held.fd() >= 0 && ::fstat(held.fd(), &info) == 0 && info.st_dev == identity.device &&
           info.st_ino == identity.inode;
}

} // namespace

SettingsFileWriter::SettingsFileWriter(std::string folder, std::string name, std::size_t sizeCap, LogSink log)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_sizeCap(sizeCap), m_log(std::move(log)),
      m_thread([this] { run(); }) {}

SettingsFileWriter::~SettingsFileWriter() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SettingsFileWriter::store(SettingsChanges changes, std::map<std::string, Value> values) {
    {
        std::lock_guard guard(m_mutex);
        if (!m_pending) {
            m_pending = Job{std::move(changes), std::move(values)};
        } else {
            for (auto& [key, change] : changes)
                m_pending->changes[key] = std::move(change);
            m_pending->values = std::move(values);
        }
    }
    m_changed.notify_all();
}

void SettingsFileWriter::flush() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return (!m_pending || m_waitingForFile) && !m_writing; });
}

bool SettingsFileWriter::busy() const {
    std::lock_guard guard(m_mutex);
    return (m_pending && !m_waitingForFile) || m_writing;
}

bool SettingsFileWriter::waitsForFile() const {
    std::lock_guard guard(m_mutex);
    return m_pending && m_waitingForFile;
}

void SettingsFileWriter::lookAgain() {
    {
        std::lock_guard guard(m_mutex);
        m_waitingForFile = false;
    }
    m_changed.notify_all();
}

void SettingsFileWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        waitForWork(lock);
        if (!m_pending)
            return; // stopping with nothing left to write
        Job job = std::move(*m_pending);
        m_pending.reset();
        m_waitingForFile = false;
        m_writing = true;
        const bool last = m_stopping;
        lock.unlock();
        const Attempt outcome = write(job);
        lock.lock();
        m_writing = false;
        if (outcome == Attempt::fileDoesNotRead && last)
            m_log("settings: " + m_name + " does not read as settings; the last changes are not stored");
        else if (outcome == Attempt::fileDoesNotRead)
            keepWaiting(std::move(job));
        m_changed.notify_all();
    }
}

// A write waiting for the file sleeps until told to look again, until a while has passed, or until the end.
void SettingsFileWriter::waitForWork(std::unique_lock<std::mutex>& lock) {
    while (!m_stopping && !(m_pending && !m_waitingForFile)) {
        if (!m_pending)
            m_changed.wait(lock);
        else if (m_changed.wait_for(lock, waitingLook) == std::cv_status::timeout)
            m_waitingForFile = false;
    }
}

// Changes handed over while the write looked at the file are newer than the job's.
void SettingsFileWriter::keepWaiting(Job job) {
    if (m_pending) {
        for (auto& [key, change] : m_pending->changes)
            job.changes[key] = std::move(change);
        job.values = std::move(m_pending->values);
    }
    m_pending = std::move(job);
    m_waitingForFile = true;
}

SettingsFileWriter::Attempt SettingsFileWriter::write(const Job& job) {
    if (int error = 0; !makePrivateFolder(m_folder, error)) {
        m_log("settings: cannot create " + m_folder + " (" + std::strerror(error) + "); not stored");
        return Attempt::finished;
    }
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        const Attempt outcome = attemptWrite(job);
        if (outcome != Attempt::fileChangedMeanwhile)
            return outcome;
        std::this_thread::sleep_for(pauseBetweenAttempts);
    }
    // Still being written: looked at again once it settles.
    return Attempt::fileDoesNotRead;
}

// One look at the file, the changes applied to what it holds, and the result put in its place unless the
// file changed in between.
SettingsFileWriter::Attempt SettingsFileWriter::attemptWrite(const Job& job) {
    RegularFileRead onDisk = readRegularFile(m_folder + "/" + m_name, m_sizeCap);
    if (onDisk.leaveInPlace) {
        reportUnwritableLink(m_name + " is " + onDisk.reason);
        return Attempt::finished;
    }
    std::optional<std::string> text;
    std::string reason = onDisk.reason;
    if (onDisk.outcome == RegularFileRead::Outcome::missing)
        text = SettingsDocument::merge("{}", job.changes);
    else if (onDisk.outcome == RegularFileRead::Outcome::read) {
        text = SettingsDocument::merge(onDisk.text, job.changes);
        if (!text)
            reason = SettingsDocument::read(onDisk.text).reason;
    }
    if (!text) {
        // A file of the user's that does not read may be half saved: it waits, never written over.
        if (onDisk.regularFile)
            return Attempt::fileDoesNotRead;
        // A link is the user's: it stays, whatever it leads to.
        if (onDisk.throughLink) {
            reportUnwritableLink(m_name + " is " + reason);
            return Attempt::finished;
        }
        // Another kind of entry holds no settings text: it goes aside, and a fresh file takes every value.
        int error = 0;
        if (!moveAside(reason, error))
            return error == ENOENT ? Attempt::fileChangedMeanwhile : Attempt::finished;
        text = SettingsDocument::write(job.values);
        onDisk = RegularFileRead{};
    }
    if (onDisk.linkTarget && ::faccessat(AT_FDCWD, onDisk.linkTarget->c_str(), W_OK, AT_EACCESS) != 0) {
        reportUnwritableLink(*onDisk.linkTarget + " (behind " + m_name + ") cannot be written (" +
                             std::strerror(errno) + ")");
        return Attempt::finished;
    }
    return replace(onDisk, *text);
}

SettingsFileWriter::Place SettingsFileWriter::placeOf(const RegularFileRead& onDisk) const {
    Place place;
    place.path = onDisk.linkTarget.value_or(m_folder + "/" + m_name);
    std::tie(place.folder, place.name) = splitPath(place.path);
    if (onDisk.linkTarget)
        place.mode = onDisk.permissions & 0777;
    return place;
}

// Puts `text` in place of the file read as `onDisk`, unless that changed meanwhile. The file read is held
// open across the replace, so that a save slipping in between the last look and the rename is not lost.
SettingsFileWriter::Attempt SettingsFileWriter::replace(const RegularFileRead& onDisk, const std::string& text) {
    const std::string path = m_folder + "/" + m_name;
    const Place place = placeOf(onDisk);
    const bool existed = onDisk.outcome == RegularFileRead::Outcome::read;
    HeldFile held;
    const auto stillAsRead = [&] {
        return (!existed || holdFileRead(held, place.path, onDisk.identity)) &&
               sameAsRead(onDisk, readRegularFile(path, m_sizeCap));
    };
    if (const auto failure = replacePrivateFile(place.folder, place.name, text, nullptr, stillAsRead, place.mode)) {
        if (failure->error == ECANCELED)
            return Attempt::fileChangedMeanwhile;
        if (onDisk.linkTarget)
            reportUnwritableLink(failure->text());
        else
            m_log("settings: " + failure->text() + "; not stored");
        return Attempt::finished;
    }
    m_unwritableLinkReported = false;
    return existed ? putBackSlippedInSave(held.fd(), onDisk, text) : Attempt::finished;
}

// An editor that opened the file just before it was replaced saves into the replaced file, which no path
// leads to any more. Once that save reads whole it is put back in place, and the write starts over to merge
// the program's changes into it; a save of the user's made since then is newer and stays.
SettingsFileWriter::Attempt SettingsFileWriter::putBackSlippedInSave(int replaced, const RegularFileRead& onDisk,
                                                                    const std::string& written) {
    std::this_thread::sleep_for(slipInGrace);
    std::optional<std::string> saved = readHeldFile(replaced, m_sizeCap);
    if (saved == onDisk.text)
        return Attempt::finished;
    for (int look = 0; look < settleLooks && !readsAsSettings(saved); ++look) {
        std::this_thread::sleep_for(settleLookPause);
        saved = readHeldFile(replaced, m_sizeCap);
    }
    if (!saved) {
        m_log("settings: an edit saved into " + m_name + " while the program wrote it could not be read back");
        return Attempt::finished;
    }
    const Place place = placeOf(onDisk);
    const auto stillOurs = [&] {
        const RegularFileRead now = readRegularFile(m_folder + "/" + m_name, m_sizeCap);
        return now.outcome == RegularFileRead::Outcome::read && now.text == written;
    };
    if (const auto failure = replacePrivateFile(place.folder, place.name, *saved, nullptr, stillOurs, place.mode);
        failure && failure->error != ECANCELED)
        m_log("settings: an edit saved into " + m_name + " while the program wrote it could not be put back (" +
              failure->text() + ")");
    return Attempt::fileChangedMeanwhile;
}

// False when it could not be moved (nothing is written then); a file gone meanwhile is not reported, the
// write looks again.
bool SettingsFileWriter::moveAside(const std::string& reason, int& error) {
    if (const auto aside = moveAsideUnreadable(m_folder, m_name, std::time(nullptr), error)) {
        m_log("settings: " + m_name + " could not be read (" + reason + "); moved aside to " + *aside);
        return true;
    }
    if (error == ENOENT)
        return false;
    m_log("settings: " + m_folder + "/" + m_name + " is " + reason + " and cannot be moved aside (" +
          std::strerror(error) + "); not stored");
    return false;
}

// The settings behind a link the program may not write through hold for this run; saying so on every change
// would flood the log.
void SettingsFileWriter::reportUnwritableLink(const std::string& problem) {
    if (m_unwritableLinkReported)
        return;
    m_unwritableLinkReported = true;
    m_log("settings: " + problem + "; changes hold only while the program runs");
}

} // namespace nokto
