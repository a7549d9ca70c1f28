#include "backends/linux/LinuxProgramCopies.h"

#include "backends/linux/GioLibrary.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <unistd.h>

extern char** environ;

namespace nokto {

namespace {

ProgramProcess processOf(const RunningPeerDescriptor& peer) {
    return ProgramProcess{peer.pid, peer.bundlePath, peer.isTerminated, peer.launchDate};
}

} // namespace

pid_t LinuxProgramCopies::ownPid() const { return ::getpid(); }

std::vector<ProgramProcess> LinuxProgramCopies::runningCopies() const {
    std::vector<ProgramProcess> copies;
    for (const RunningPeerDescriptor& peer : m_peers.runningCopies())
        copies.push_back(processOf(peer));
    return copies;
}

std::optional<ProgramProcess> LinuxProgramCopies::process(pid_t pid) const {
    if (const auto peer = m_peers.describe(pid))
        return processOf(*peer);
    return std::nullopt;
}

// The new copy gets a session of its own, so it outlives this one, and the null device for its streams.
// glibc's posix_spawn reports a failed exec (a missing file, a folder mounted noexec) as its error.
std::variant<pid_t, std::string> LinuxProgramCopies::start(const std::string& executable,
                                                           const std::vector<std::string>& arguments) {
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int stream = 0; stream < 3; ++stream)
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error = posix_spawn(&child, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return "Couldn't open \"" + executable + "\": " + std::strerror(error) + ".";
    return child;
}

// GIO's own message says why the Trash refused (no Trash on that volume, a Trash folder that is not a
// folder, no permission), so the caller can log it.
TrashResult LinuxProgramCopies::moveToTrash(const std::string& path) {
    const GioLibrary* const gio = GioLibrary::get();
    if (!gio)
        return {false, "the desktop's file library is not available"};
    GFile* file = gio->fileNewForPath(path.c_str());
    GError* error = nullptr;
    TrashResult result{gio->fileTrash(file, nullptr, &error) != FALSE, {}};
    if (error) {
        if (!result.moved)
            result.reason = error->message ? error->message : "unknown error";
        gio->errorFree(error);
    }
    gio->objectUnref(file);
    if (!result.moved && result.reason.empty())
        result.reason = "unknown error";
    return result;
}

std::optional<bool> LinuxProgramCopies::isOnReadOnlyVolume(const std::string& path) const {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    return (info.f_flag & ST_RDONLY) != 0;
}

} // namespace nokto
