#include "backends/linux/SettingsFileWriter.h"

#include "backends/linux/RegularFile.h"
#include "common/PrivateFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace nokto {

namespace {

// An editor's save is one rename, a script's a few writes: a file still changing after this many looks is
// left alone for this write.
constexpr int writeAttempts = 20;
constexpr auto pauseBetweenAttempts = std::chrono::milliseconds(10);

// What the file at the path was when it was read, so that the look right before the replace can tell a
// change made meanwhile (an edit in place may keep the size and even the time).
bool sameAsRead(const RegularFileRead& before, const RegularFileRead& now) {
    return now.outcome == before.outcome && now.identity == before.identity && now.text == before.text &&
           now.linkTarget == before.linkTarget;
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
    m_changed.wait(lock, [this] { return !m_pending && !m_writing; });
}

bool SettingsFileWriter::busy() const {
    std::lock_guard guard(m_mutex);
    return m_pending || m_writing;
}

void SettingsFileWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            return; // stopping with nothing left to write
        const Job job = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        lock.unlock();
        write(job);
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

void SettingsFileWriter::write(const Job& job) {
    if (int error = 0; !makePrivateFolder(m_folder, error)) {
        m_log("settings: cannot create " + m_folder + " (" + std::strerror(error) + "); not stored");
        return;
    }
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        if (attemptWrite(job) == Attempt::finished)
            return;
        std::this_thread::sleep_for(pauseBetweenAttempts);
    }
    m_log("settings: " + m_name + " kept changing while it was written; not stored");
}

// One look at the file, the changes applied to what it holds, and the result put in its place unless the
// file changed in between.
SettingsFileWriter::Attempt SettingsFileWriter::attemptWrite(const Job& job) {
    const std::string path = m_folder + "/" + m_name;
    RegularFileRead onDisk = readRegularFile(path, m_sizeCap);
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

    // What does not read is never written over: it goes aside, and a fresh file takes every value.
    if (!text) {
        int error = 0;
        if (!moveAside(reason, error))
            return error == ENOENT ? Attempt::fileChangedMeanwhile : Attempt::finished;
        text = SettingsDocument::write(job.values);
        onDisk = RegularFileRead{};
    }

    auto [folder, name] = onDisk.linkTarget ? splitPath(*onDisk.linkTarget) : std::pair(m_folder, m_name);
    if (onDisk.linkTarget && ::faccessat(AT_FDCWD, onDisk.linkTarget->c_str(), W_OK, AT_EACCESS) != 0) {
        reportUnwritableLink(*onDisk.linkTarget + " (behind " + m_name + ") cannot be written (" +
                             std::strerror(errno) + ")");
        return Attempt::finished;
    }
    const auto stillAsRead = [&] { return sameAsRead(onDisk, readRegularFile(path, m_sizeCap)); };
    if (const auto failure = replacePrivateFile(folder, name, *text, nullptr, stillAsRead)) {
        if (failure->error == ECANCELED)
            return Attempt::fileChangedMeanwhile;
        if (onDisk.linkTarget)
            reportUnwritableLink(failure->text());
        else
            m_log("settings: " + failure->text() + "; not stored");
        return Attempt::finished;
    }
    m_unwritableLinkReported = false;
    return Attempt::finished;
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
