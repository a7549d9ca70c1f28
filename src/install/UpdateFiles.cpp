/*
 * Creates, deletes and probes file system entries for the updater, treating a link as an entry of
 * its own and not as its target.
 */
#include "install/UpdateFiles.h"

#include "install/UpdaterError.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

void makePrivateDirectory(const std::string& path) {
    const std::filesystem::path target(path);
    const std::filesystem::path parent = target.parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent)) {
        std::filesystem::create_directories(parent);
        std::filesystem::permissions(parent, std::filesystem::perms::owner_all);
    }
    // Fails on an existing entry, even a link, so a folder made by someone else is never adopted.
    if (mkdir(path.c_str(), 0700) != 0)
        throw UpdaterError::copyFailed("mkdir-failed-" + std::to_string(errno));
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw UpdaterError::copyFailed("open-dir-failed-" + std::to_string(errno));
    struct stat info {};
    // The umask can strip bits from the mode given to mkdir, so the mode is set again and then
    // read back through the descriptor, which stays on the same folder even if the path changes.
    const bool privateDir = fchmod(fd, 0700) == 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                            info.st_uid == geteuid() && (info.st_mode & 077) == 0;
    close(fd);
    if (!privateDir)
        throw UpdaterError::copyFailed("dir-verify-failed");
}

void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool somethingAt(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

} // namespace nokto
