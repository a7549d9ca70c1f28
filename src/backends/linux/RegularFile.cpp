#include "backends/linux/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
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

// Reads from the descriptor's position to the end; none when reading fails (`error` set) or the text grows
// past `sizeCap` (`error` left 0).
std::optional<std::string> readToEnd(int fd, std::size_t sizeCap, int& error) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        // A file that grows while it is read is held to the same cap.
        if (text.size() > sizeCap)
            return std::nullopt;
    }
}

// Reads the regular file `entry` describes. It is opened without following a link, and it must still be the
// very file looked at: none when another was swapped in between (the caller looks again).
std::optional<RegularFileRead> readLookedAtFile(const std::string& path, const struct stat& entry,
                                                std::size_t sizeCap) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            return std::nullopt;
        return refused(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_dev != entry.st_dev || info.st_ino != entry.st_ino) {
        ::close(fd);
        return std::nullopt;
    }
    RegularFileRead result = refused("larger than " + sizeText(sizeCap));
    result.regularFile = true;
    result.permissions = info.st_mode & 07777;
    if (static_cast<std::size_t>(info.st_size) <= sizeCap) {
        int error = 0;
        if (std::optional<std::string> text = readToEnd(fd, sizeCap, error)) {
            result.outcome = RegularFileRead::Outcome::read;
            result.reason.clear();
            result.identity = identityOf(info);
            result.text = std::move(*text);
        } else if (error != 0) {
            result.reason = std::strerror(error);
        }
    }
    ::close(fd);
    return result;
}

// Follows every link on the way to the file the link leads to. Only a regular file is read, and only one of
// the user's or of the system's: a file another user controls must not steer the program.
std::optional<RegularFileRead> readThroughLink(const std::string& path, std::size_t sizeCap) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) {
        const int error = errno;
        if (error == ENOENT)
            return refused("a link to nothing");
        if (error == ELOOP)
            return refused("a link that loops");
        return refused(std::string("a link that cannot be followed (") + std::strerror(error) + ")");
    }
    const std::string target = resolved;
    struct stat entry {};
    if (::lstat(target.c_str(), &entry) != 0)
        return refused("a link to nothing");
    if (!S_ISREG(entry.st_mode))
        return refused("a link to " + kindOf(entry.st_mode));
    if (entry.st_uid != ::geteuid() && entry.st_uid != 0) {
        RegularFileRead result = refused("a link to a file of another user");
        result.leaveInPlace = true;
        return result;
    }
    std::optional<RegularFileRead> result = readLookedAtFile(target, entry, sizeCap);
    if (result)
        result->linkTarget = target;
    return result;
}

// One look and, when it is a regular file or a link, the read; none when the entry changed in between.
std::optional<RegularFileRead> lookAndRead(const std::string& path, std::size_t sizeCap) {
    // A look first, so that a FIFO or a device is never even opened.
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return errno == ENOENT ? RegularFileRead{} : refused(std::strerror(errno));
    if (S_ISLNK(entry.st_mode)) {
        std::optional<RegularFileRead> read = readThroughLink(path, sizeCap);
        if (read)
            read->throughLink = true;
        return read;
    }
    if (!S_ISREG(entry.st_mode))
        return refused(kindOf(entry.st_mode));
    return readLookedAtFile(path, entry, sizeCap);
}

} // namespace

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

// Editors replace the file while it may be read; the read looks again then, a few times.
RegularFileRead readRegularFile(const std::string& path, std::size_t sizeCap) {
    constexpr int looks = 5;
    for (int look = 0; look < looks; ++look)
        if (auto read = lookAndRead(path, sizeCap))
            return std::move(*read);
    // Still being replaced: like a file half written, it may read on the next look.
    RegularFileRead changing = refused("replaced while it was read");
    changing.regularFile = true;
    return changing;
}

std::optional<std::string> readHeldFile(int descriptor, std::size_t sizeCap) {
    if (::lseek(descriptor, 0, SEEK_SET) != 0)
        return std::nullopt;
    int error = 0;
    return readToEnd(descriptor, sizeCap, error);
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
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
