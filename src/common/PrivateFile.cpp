/*
 * Builds the new content in a temporary file beside the target and lets a rename publish it, so
 * whoever opens the target finds either the old content or the new, not a half-written mix. The
 * first error number met travels back in a PrivateFileFailure, whose text() words it; nullopt
 * means success.
 */
#include "common/PrivateFile.h"

#include "common/RandomUuid.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nokto {

namespace {

// write may take fewer bytes than offered, so each round resumes at `done`: if 4096 of 10000 bytes
// went out, the next call offers 5904.
bool writeAll(int descriptor, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

std::string PrivateFileFailure::text() const {
    return "cannot " + action + " " + path + " (" + std::strerror(error) + ")";
}

std::optional<PrivateFileFailure> replacePrivateFile(const std::string& folder, const std::string& name,
                                                     std::string_view bytes, struct stat* written,
                                                     const std::function<bool()>& stillCurrent, mode_t mode) {
    const std::string target = folder + "/" + name;
    const std::string temporary = folder + "/." + name + "." + randomUuid() + ".tmp";
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return PrivateFileFailure{"create", temporary, errno};
    struct stat status {};
    // The umask may only narrow the mode; fchmod makes sure of it either way.
    bool complete = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, bytes) &&
                    ::fsync(descriptor) == 0 && ::fstat(descriptor, &status) == 0;
    // Kept at once, because close and unlink may overwrite errno.
    int error = errno;
    // A close error is reported only when no earlier step failed.
    if (::close(descriptor) != 0 && complete) {
        complete = false;
        error = errno;
    }
    if (!complete) {
        ::unlink(temporary.c_str());
        return PrivateFileFailure{"write", temporary, error};
    }
    if (stillCurrent && !stillCurrent()) {
        ::unlink(temporary.c_str());
        return PrivateFileFailure{"replace", target, ECANCELED};
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return PrivateFileFailure{"replace", target, error};
    }
    // Taken from the descriptor before the rename, so it describes this very file even if another
    // writer replaces the target right after.
    if (written)
        *written = status;
    return std::nullopt;
}

} // namespace nokto
