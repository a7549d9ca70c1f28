/*
 * Reads and writes small files and resolves paths, turning system errors into MoveError values
 * whose text names the action, the path and the reason.
 */
#include "install/HandoffFiles.h"

#include "common/PrivateFile.h"
#include "install/UpdateFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace fs = std::filesystem;

MoveError fileError(const std::string& action, const std::string& path, int error) {
    return MoveError{"fileError", "Couldn't " + action + " \"" + path + "\": " + std::strerror(error) + "."};
}

std::optional<MoveError> writeFileAtomically(const std::string& folder, const std::string& name,
                                             const std::string& bytes) {
    if (const auto failure = replacePrivateFile(folder, name, bytes))
        return fileError("write", folder + "/" + name, failure->error);
    return std::nullopt;
}

MoveResult<std::string> readSmallFile(const std::string& path) {
    constexpr std::size_t limit = 64 * 1024;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check could
    // refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fileError("read", path, errno);
    struct stat info {};
    // A wrong type or size sets no errno, so EINVAL stands for all three cases.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > limit) {
        ::close(fd);
        return fileError("read", path, EINVAL);
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return fileError("read", path, error);
        }
        if (n == 0 || text.size() > limit)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::string resolvedPath(const std::string& path, bool keepLast) {
    const fs::path given = fs::path(path).lexically_normal();
    // A path that cannot be resolved is returned in its folded form, not as an error.
    auto resolve = [](const fs::path& p) {
        std::error_code error;
        const fs::path out = fs::weakly_canonical(p, error);
        return error ? p : out;
    };
    // With `keepLast`, only the parent is resolved and the name is put back: for a link "/a/link"
    // the result still ends in "link". A path without a file name or a parent is resolved whole.
    if (!keepLast || !given.has_filename() || given.parent_path().empty())
        return resolve(given).string();
    return (resolve(given.parent_path()) / given.filename()).string();
}

} // namespace nokto
