#include "backends/linux/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

// The kind of a non-regular entry, in words for the log.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

std::string sizeText(std::size_t bytes) {
    if (bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MB";
    return std::to_string(bytes) + " bytes";
}

RegularFileRead refused(std::string reason) {
    RegularFileRead result;
    result.outcome = RegularFileRead::Outcome::refused;
    result.reason = std::move(reason);
    return result;
}

std::string utcStamp(std::time_t now) {
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// A regular file moved aside is made private; anything else keeps its mode (it holds no settings text).
void makePrivate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

RegularFileRead readRegularFile(const std::string& path, std::size_t sizeCap) {
    // A look first, so that a FIFO or a device is never even opened.
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return errno == ENOENT ? RegularFileRead{} : refused(std::strerror(errno));
    if (!S_ISREG(entry.st_mode))
        return refused(kindOf(entry.st_mode));

    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? RegularFileRead{} : refused(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(kindOf(info.st_mode));
    }
    if (static_cast<std::size_t>(info.st_size) > sizeCap) {
        ::close(fd);
        return refused("larger than " + sizeText(sizeCap));
    }

    RegularFileRead result;
    result.outcome = RegularFileRead::Outcome::read;
    result.identity = identityOf(info);
    result.text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return refused(std::strerror(error));
        }
        if (got == 0)
            break;
        result.text.append(buffer, static_cast<std::size_t>(got));
        // A file that grows while it is read is held to the same cap.
        if (result.text.size() > sizeCap) {
            ::close(fd);
            return refused("larger than " + sizeText(sizeCap));
        }
    }
    ::close(fd);
    return result;
}

std::optional<std::string> moveAsideUnreadable(const std::string& folder, const std::string& name, std::time_t now,
                                               int& error) {
    const std::string base = name + ".unreadable-" + utcStamp(now);
    const std::string from = folder + "/" + name;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string asideName = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        const std::string to = folder + "/" + asideName;
        // rename moves a link itself, never its target; NOREPLACE keeps an earlier copy set aside.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            makePrivate(to);
            return asideName;
        }
        if (errno != EEXIST) {
            error = errno;
            return std::nullopt;
        }
    }
    error = EEXIST;
    return std::nullopt;
}

bool makePrivateFolder(const std::string& folder, int& error) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace nokto
