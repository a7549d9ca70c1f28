/*
 * Answers questions about processes from /proc, reading afresh on each call and keeping nothing. A
 * process may end between being listed and being asked about, so the per-process questions return
 * none when their read fails. Processor and start times are left in clock ticks, which tickSeconds
 * converts.
 */
#include "backends/linux/LinuxProcesses.h"

#include "backends/linux/ProcStat.h"

#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

std::string procPath(pid_t pid, const char* entry) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(pid), entry);
    return path;
}

} // namespace

std::vector<pid_t> LinuxProcesses::list() const {
    std::vector<pid_t> pids;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return pids;
    while (const dirent* entry = ::readdir(dir)) {
        // A full list is cut off here, so a missing pid does not prove that the process is gone.
        if (pids.size() >= maxListed)
            break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // The whole name must be a number: "self" has no digits and "12ab" stops at the 'a', so
        // both are passed over.
        if (end != entry->d_name && *end == '\0' && pid > 0)
            pids.push_back(pid_t(pid));
    }
    ::closedir(dir);
    return pids;
}

std::optional<ProcessTimes> LinuxProcesses::times(pid_t pid) const {
    const std::optional<ProcStat> stat = readProcStat(pid);
    if (!stat)
        return std::nullopt;
    return ProcessTimes{stat->parent, stat->startTicks, stat->userTicks + stat->systemTicks};
}

std::optional<std::string> LinuxProcesses::executablePath(pid_t pid) const {
    char buffer[4096];
    const ssize_t n = ::readlink(procPath(pid, "exe").c_str(), buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
    // taken as cut off and refused.
    if (n <= 0 || std::size_t(n) >= sizeof buffer)
        return std::nullopt;
    std::string path(buffer, std::size_t(n));
    // The kernel marks an executable replaced on disk; the path is still where it came from.
    const std::string deleted = " (deleted)";
    // "/usr/bin/app (deleted)" loses its last 10 characters and becomes "/usr/bin/app".
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

std::optional<std::string> LinuxProcesses::ownName(pid_t pid) const {
    std::FILE* file = std::fopen(procPath(pid, "comm").c_str(), "re");
    if (!file)
        return std::nullopt;
    char buffer[64] = {};
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    if (!read)
        return std::nullopt;
    std::string name(buffer);
    // The kernel ends the name with a newline, which is not part of it.
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::optional<uid_t> LinuxProcesses::user(pid_t pid) const {
    struct stat info {};
    // The empty entry gives the process's own directory, whose owner is taken as its user.
    if (::stat(procPath(pid, "").c_str(), &info) != 0)
        return std::nullopt;
    return info.st_uid;
}

uid_t LinuxProcesses::ownUser() const { return ::getuid(); }

// At 100 ticks per second one tick is 0.01 seconds.
double LinuxProcesses::tickSeconds() const { return 1.0 / double(clockTicksPerSecond()); }

Seconds LinuxProcesses::uptime() const {
    // The clock the start ticks count on: time since boot, sleep included.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace nokto
