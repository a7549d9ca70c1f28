#include "install/HandoffFiles.h"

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

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<MoveError> writeFileAtomically(const std::string& folder, const std::string& name,
                                             const std::string& bytes) {
    const std::string target = folder + "/" + name;
    const std::string temporary = folder + "/." + name + "." + newUpperCaseUuid() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fileError("write", target, errno);
    const bool complete = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!complete) {
        ::unlink(temporary.c_str());
        return fileError("write", target, writeError);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return fileError("write", target, renameError);
    }
    return std::nullopt;
}

MoveResult<std::string> readSmallFile(const std::string& path) {
    constexpr std::size_t limit = 64 * 1024;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fileError("read", path, errno);
    struct stat info {};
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
    auto resolve = [](const fs::path& p) {
        std::error_code error;
        const fs::path out = fs::weakly_canonical(p, error);
        return error ? p : out;
    };
    if (!keepLast || !given.has_filename() || given.parent_path().empty())
        return resolve(given).string();
    return (resolve(given.parent_path()) / given.filename()).string();
}

} // namespace nokto
