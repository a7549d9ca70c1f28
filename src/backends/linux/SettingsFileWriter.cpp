#include "backends/linux/SettingsFileWriter.h"

#include "backends/linux/RegularFile.h"
#include "common/PrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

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
    struct stat written {};
    if (const auto failure = replacePrivateFile(m_folder, m_name, text, &written)) {
        m_log("settings: " + failure->text() + "; not stored");
        return;
    }
    std::lock_guard guard(m_mutex);
    m_written = identityOf(written);
}

} // namespace nokto
