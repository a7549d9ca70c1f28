/*
 * Runs a check while a folder refuses writes, by permission bits for an ordinary user and by a
 * read-only mount for root, whom those bits do not stop.
 */
#include "support/install/ReadOnlyFolder.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nokto::testing {

namespace {

// Reserved exit code: a check that returns it in the child counts as not run.
constexpr int refused = 200;

bool bindReadOnly(const std::string& folder) {
    // The private namespace keeps these mounts from the rest of the system. Read-only takes a
    // second step because a plain bind ignores that flag.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace

std::optional<int> withReadOnlyFolder(const std::string& folder, const std::function<int()>& check) {
    if (geteuid() != 0) {
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || chmod(folder.c_str(), 0555) != 0)
            return std::nullopt;
        const int answer = check();
        // Masks off the file type: 040755 becomes 0755.
        chmod(folder.c_str(), info.st_mode & 07777);
        return answer;
    }
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    // The answer travels as an exit status, so it must fit 0 to 255.
    if (child == 0)
        _exit(bindReadOnly(folder) ? check() : refused);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == refused)
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace nokto::testing
