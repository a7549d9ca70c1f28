/*
 * Marks a folder as in use through flock: holds share a lock, and the probe asks for an exclusive
 * one without waiting, which any hold blocks.
 */
#include "install/FolderHold.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nokto {

namespace {

int openFolderForHold(const std::string& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

FolderHold::FolderHold(const std::string& folder) : m_fd(openFolderForHold(folder)) {
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FolderHold::~FolderHold() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool isFolderHeld(const std::string& folder) {
    const int fd = openFolderForHold(folder);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means held. A lock won here goes with the close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace nokto
