#include "backends/linux/SettingsFileWriter.h"

#include "backends/linux/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::string hiddenTemporaryName(const std::string& folder, const std::string& name) {
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        random = static_cast<unsigned long long>(::getpid()) ^ static_cast<unsigned long long>(::time(nullptr));
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", random);
    return folder + "/." + name + "." + suffix;
}

} // namespace

SettingsFileWriter::SettingsFileWriter(std::string folder, std::string name, std::size_t sizeCap,
                                       TextCheck readsAsSettings, LogSink log)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_sizeCap(sizeCap),
      m_readsAsSettings(std::move(readsAsSettings)), m_log(std::move(log)), m_thread([this] { run(); }) {}

SettingsFileWriter::~SettingsFileWriter() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SettingsFileWriter::store(std::function<std::string()> makeText) {
    {
        std::lock_guard guard(m_mutex);
        m_pending = std::move(makeText);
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

bool SettingsFileWriter::isOwnFile(const FileIdentity& identity) const {
    std::lock_guard guard(m_mutex);
    return m_written.inode != 0 && identity == m_written;
}

void SettingsFileWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            return; // stopping with nothing left to write
        std::function<std::string()> makeText = std::move(m_pending);
        m_pending = nullptr;
        m_writing = true;
        lock.unlock();
        write(makeText());
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

// Clears the way for a new file: a missing file, our own last file or one that reads as settings may be
// replaced; anything else is moved aside first. False when it could not be moved (nothing is written).
bool SettingsFileWriter::makeRoomForWrite(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return true;
    if (S_ISREG(entry.st_mode) && isOwnFile(identityOf(entry)))
        return true;
    const RegularFileRead read = readRegularFile(path, m_sizeCap);
    if (read.outcome == RegularFileRead::Outcome::missing)
        return true;
    std::string reason = read.reason;
    if (read.outcome == RegularFileRead::Outcome::read) {
        if (m_readsAsSettings(read.text))
            return true;
        reason = "not a JSON object";
    }
    int error = 0;
    if (const auto aside = moveAsideUnreadable(m_folder, m_name, std::time(nullptr), error)) {
        m_log("settings: " + m_name + " could not be read (" + reason + "); moved aside to " + *aside);
        return true;
    }
    m_log("settings: " + path + " is " + reason + " and cannot be moved aside (" + std::strerror(error) +
          "); not stored");
    return false;
}

void SettingsFileWriter::write(const std::string& text) {
    const std::string path = m_folder + "/" + m_name;
    if (int error = 0; !makePrivateFolder(m_folder, error)) {
        m_log("settings: cannot create " + m_folder + " (" + std::strerror(error) + "); not stored");
        return;
    }
    if (!makeRoomForWrite(path))
        return;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = hiddenTemporaryName(m_folder, m_name);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_log("settings: cannot create a temporary file in " + m_folder + " (" + std::strerror(errno) +
              "); not stored");
        return;
    }
    struct stat written {};
    // The umask may only narrow the mode; this makes sure of it either way.
    const bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0 && ::fstat(fd, &written) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !ok) {
        m_log("settings: cannot write " + temporary + " (" + std::strerror(ok ? errno : writeError) +
              "); not stored");
        ::unlink(temporary.c_str());
        return;
    }
    // rename() replaces a link that appeared meanwhile instead of following it.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        m_log("settings: cannot replace " + path + " (" + std::strerror(errno) + "); not stored");
        ::unlink(temporary.c_str());
        return;
    }
    std::lock_guard guard(m_mutex);
    m_written = identityOf(written);
}

} // namespace nokto
