/*
 * Starts another copy of a program detached from this one and later asks how it ended. The process
 * id from relaunchProgram is what relaunchedCopyExitStatus polls with, without blocking.
 */
#include "install/Relaunch.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nokto {

std::variant<pid_t, std::string> relaunchProgram(const std::string& executable) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int stream = 0; stream < 3; ++stream)
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string program = executable;
    std::string flag = "--nokto-updated-relaunch";
    char* arguments[] = {program.data(), flag.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, executable.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn hands back the error number itself, so the text is made from that value and not
    // from errno.
    if (error != 0)
        return std::string(std::strerror(error));
    return child;
}

std::optional<int> relaunchedCopyExitStatus(pid_t copy) {
    int status = 0;
    // WNOHANG gives 0 while the child runs. An ended child is collected once, so the caller must
    // keep that first answer; later calls give none.
    if (::waitpid(copy, &status, WNOHANG) != copy)
        return std::nullopt;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return std::nullopt;
}

} // namespace nokto
