/*
 * Finds the running copies of the program by what they hold, not by their names. `lockHolders`
 * gathers pids from the kernel's lock list, from the holders of the abstract socket and from the
 * bus owner; `describe` then drops those of another user or display and fills in the rest from
 * /proc. Processes can end between these steps, so failed reads mean "not a match" or an unset
 * field.
 */
#include "backends/linux/ProcessPeers.h"

#include "backends/linux/ProcStat.h"
#include "backends/linux/ProgramLayout.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace nokto {

namespace {

namespace fs = std::filesystem;

// The kernel marks the executable of a replaced binary; the path is still the copy's place.
std::string withoutDeletedMark(std::string path) {
    const std::string mark = " (deleted)";
    if (path.size() > mark.size() && path.compare(path.size() - mark.size(), mark.size(), mark) == 0)
        path.resize(path.size() - mark.size());
    return path;
}

// A file that cannot be opened gives an empty string, so `displayOf` then finds no display. The
// size is checked before each block, and gcount keeps a short last block from adding stale bytes.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    // The environment of a process is at most a few hundred kilobytes; more is not read.
    while (in && text.size() < (1u << 20)) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

// Entries are separated by zero bytes, and the name is compared only at an entry's start, so
// "XDISPLAY=" does not match. In "A=1", zero, "DISPLAY=:0", zero, the second entry starts at 4 and
// ends at 14, which leaves two characters from 12: ":0".
std::optional<std::string> displayOf(pid_t pid) {
    const std::string environment = readSmallFile("/proc/" + std::to_string(pid) + "/environ");
    std::size_t start = 0;
    while (start < environment.size()) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        if (environment.compare(start, 8, "DISPLAY=") == 0)
            return environment.substr(start + 8, end - start - 8);
        start = end + 1;
    }
    return std::nullopt;
}

// The pids that hold a whole-file lock on the file, from the kernel's list of locks.
void addFileLockHolders(const std::string& path, std::set<pid_t>& holders) {
    // The lock list names files by device and inode, not by path, so the path is turned into these
    // first.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return;
    std::ifstream in("/proc/locks");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, type, mode, access, pid, where;
        // A process still waiting for a lock is listed with "->" as its second field; it holds
        // nothing and is skipped.
        if (!(fields >> id >> type) || type == "->" || !(fields >> mode >> access >> pid >> where))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // Device numbers are hexadecimal and the inode is decimal: "08:1f:77" is device 8, 31 and
        // inode 77.
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        if (major == ::major(info.st_dev) && minor == ::minor(info.st_dev) && inode == info.st_ino)
            holders.insert(static_cast<pid_t>(std::stol(pid)));
    }
}

// The inode of the listening abstract socket with this name, from the kernel's list of Unix sockets.
std::optional<std::string> abstractSocketInode(const std::string& name) {
    std::ifstream in("/proc/net/unix");
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, path;
        // The kernel shows the leading zero byte of an abstract name as '@'. Sockets without a
        // name have no eighth field, so the extraction fails and the row is passed over.
        if (fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path && path == "@" + name)
            return inode;
    }
    return std::nullopt;
}

// Each entry in a process's fd folder is a link, and one to a socket reads "socket:[inode]". A
// folder that cannot be opened gives an empty loop, and a descriptor closed meanwhile gives an
// empty link that matches nothing.
bool holdsSocket(const fs::path& process, const std::string& inode) {
    const std::string wanted = "socket:[" + inode + "]";
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(process / "fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(fd.path(), linkError).string() == wanted)
            return true;
    }
    return false;
}

} // namespace

ProcessPeers::Lock ProcessPeers::instanceLock(const std::string& caches, const std::string& bundleIdentifier,
                                             const std::string& display) {
    return {caches + "/" + StartupGate::instanceLockFileName(bundleIdentifier, display),
            StartupGate::instanceSocketName(bundleIdentifier, display)};
}

ProcessPeers::ProcessPeers(std::string bundleIdentifier, std::string display, Lock lock, BusOwner busOwner)
    : m_bundleIdentifier(std::move(bundleIdentifier)), m_display(std::move(display)), m_lock(std::move(lock)),
      m_busOwner(std::move(busOwner)) {}

bool ProcessPeers::isOnOurDisplay(pid_t pid) const {
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0 || info.st_uid != getuid())
        return false;
    // A process without a readable DISPLAY gives none, which never equals `m_display`, even if
    // that is empty.
    return displayOf(pid) == m_display;
}

// The three sources are all asked, and the set merges a pid that several of them report. Nothing
// is checked against the display here; `describe` does that.
std::set<pid_t> ProcessPeers::lockHolders() const {
    std::set<pid_t> holders;
    addFileLockHolders(m_lock.filePath, holders);
    if (const auto inode = abstractSocketInode(m_lock.socketName)) {
        std::error_code error;
        const uid_t uid = getuid();
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            struct stat info {};
            // Only all-digit names in /proc are processes, which also keeps the stol below from
            // throwing on other entries. Other users' processes are left out before their
            // descriptors are walked.
            if (name.find_first_not_of("0123456789") != std::string::npos || ::stat(entry.path().c_str(), &info) != 0 ||
                info.st_uid != uid)
                continue;
            if (holdsSocket(entry.path(), *inode))
                holders.insert(static_cast<pid_t>(std::stol(name)));
        }
    }
    if (m_busOwner)
        if (const auto owner = m_busOwner())
            holders.insert(*owner);
    return holders;
}

std::optional<RunningPeerDescriptor> ProcessPeers::describe(pid_t pid) const {
    // The lock list can show a pid of -1 for a lock tied to an open file description, so pids that
    // are not positive are turned away.
    if (pid <= 0 || !isOnOurDisplay(pid))
        return std::nullopt;
    const fs::path folder = "/proc/" + std::to_string(pid);
    std::error_code linkError;
    const std::string exe = withoutDeletedMark(fs::read_symlink(folder / "exe", linkError).string());
    const std::optional<ProcStat> stat = readProcStat(pid);
    RunningPeerDescriptor peer;
    peer.pid = static_cast<std::int32_t>(pid);
    peer.bundleIdentifier = m_bundleIdentifier;
    peer.isTerminated = stat && stat->state == 'Z';
    peer.launchDate = processStartTime(pid);
    // `linkError` is still that of the exe link: when it could not be read, the path stays unset
    // and `otherCopyPaths` leaves the copy out.
    if (!linkError)
        peer.bundlePath = ProgramLayout::frontOf(exe);
    return peer;
}

std::vector<RunningPeerDescriptor> ProcessPeers::runningCopies() const {
    std::vector<RunningPeerDescriptor> out;
    for (const pid_t pid : lockHolders())
        if (const auto peer = describe(pid))
            out.push_back(*peer);
    return out;
}

// Copies run from the same path each add it, so the list may hold duplicates.
std::vector<std::string> ProcessPeers::otherCopyPaths() const {
    std::vector<std::string> out;
    const auto own = static_cast<std::int32_t>(getpid());
    for (const RunningPeerDescriptor& peer : runningCopies())
        if (peer.pid != own && !peer.isTerminated && peer.bundlePath)
            out.push_back(*peer.bundlePath);
    return out;
}

} // namespace nokto
