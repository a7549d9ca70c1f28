#include "common/StartupGate.h"

#include "common/Log.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <filesystem>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace nokto {

namespace {

int lockDescriptor = -1;

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The lock of last resort: an abstract socket name can be bound by one process only, and the kernel frees it
// when that process ends. True when bound (the descriptor is stored), false when another process holds it,
// none when no socket could be made.
std::optional<bool> bindInstanceSocket(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        lockDescriptor = fd;
        return true;
    }
    const int error = errno;
    close(fd);
    if (error == EADDRINUSE)
        return false;
    return std::nullopt;
}

} // namespace

int StartupGate::instanceLockDescriptor() { return lockDescriptor; }

void StartupGate::releaseInstanceLock() {
    if (lockDescriptor < 0)
        return;
    flock(lockDescriptor, LOCK_UN); // a socket has no flock; closing it frees its name
    close(lockDescriptor);
    lockDescriptor = -1;
}

bool StartupGate::acquireInstanceLock(const std::string& caches, const std::string& bundleIdentifier,
                                      const std::string& display) {
    if (lockDescriptor >= 0)
        return true;
    std::error_code ignored;
    std::filesystem::create_directories(caches, ignored);
    const std::string path = caches + "/" + instanceLockFileName(bundleIdentifier, display);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        lockDescriptor = fd;
        return true;
    }
    // A link, a folder or anything unopenable in the lock's place: the socket keeps the promise instead.
    if (fd >= 0)
        close(fd);
    const std::optional<bool> bound = bindInstanceSocket(instanceSocketName(bundleIdentifier, display));
    if (!bound)
        logLine("instance lock: neither " + path + " nor an abstract socket can be used; starting without a lock");
    return bound.value_or(true);
}

std::optional<std::string> StartupGate::preferredPeerPath(const std::vector<std::string>& paths,
                                                          const std::string& home) {
    for (const std::string& path : paths)
        if (path.rfind("/Applications/", 0) == 0 || path.rfind(home + "/Applications/", 0) == 0)
            return path;
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

std::vector<std::string> StartupGate::candidates(bool locked, const std::string& bundleIdentifier) const {
    if (!locked)
        return m_services.runningPeers ? m_services.runningPeers() : std::vector<std::string>{};
    std::vector<std::string> out;
    if (!m_services.runningApplications)
        return out;
    const WallTime now = m_services.clock.now();
    for (const RunningPeerDescriptor& peer : m_services.runningApplications()) {
        if (peer.bundleIdentifier != bundleIdentifier || peer.pid == m_services.ownPid || peer.isTerminated)
            continue;
        // A copy without a launch date never qualifies; one launched in the last 3 s is still starting.
        if (!peer.launchDate || !(*peer.launchDate < now - 3.0))
            continue;
        if (peer.bundlePath)
            out.push_back(*peer.bundlePath);
    }
    return out;
}

// Waits until the copy being replaced has ended: handing over to a copy that is already quitting would leave
// nothing running. A copy that hangs must not keep this one waiting with nothing on screen, so the wait ends
// after 30 s and the lock and the look at the running copies decide as on any launch.
void StartupGate::waitForPreviousCopy(const std::string& bundleIdentifier) {
    constexpr Seconds stillWaitingAfter = 5.0;
    constexpr Seconds giveUpAfter = 30.0;
    const Seconds start = m_services.clock.uptime();
    bool toldStillWaiting = false;
    for (;;) {
        std::optional<std::int32_t> previous;
        if (m_services.runningApplications)
            for (const RunningPeerDescriptor& peer : m_services.runningApplications())
                if (peer.bundleIdentifier == bundleIdentifier && peer.pid != m_services.ownPid && !peer.isTerminated) {
                    previous = peer.pid;
                    break;
                }
        if (!previous || !m_services.runFor)
            return;
        const Seconds waited = m_services.clock.uptime() - start;
        if (waited >= giveUpAfter) {
            logLine("update relaunch: the previous copy (" + std::to_string(*previous) +
                    ") did not quit within 30 s; starting up anyway");
            return;
        }
        if (!toldStillWaiting && waited >= stillWaitingAfter) {
            toldStillWaiting = true;
            logLine("update relaunch: still waiting for the previous copy (" + std::to_string(*previous) +
                    ") to quit");
        }
        m_services.runFor(0.05);
    }
}

bool StartupGate::shouldExit(const std::optional<std::string>& bundleIdentifier, const std::string& bundlePath,
                             const std::vector<std::string>& arguments) {
    if (!bundleIdentifier)
        return false;
    const std::string& bundle = *bundleIdentifier;

    if (contains(arguments, "--oled-move-handoff")) {
        const std::optional<std::string> failure =
            m_services.completeMoveHandoff ? m_services.completeMoveHandoff(arguments)
                                           : std::optional<std::string>("no move handoff can be completed here");
        if (failure) {
            logLine("move handoff rejected before controller startup: " + *failure);
            return true;
        }
        settings::moveToApplicationsOffered.write(m_services.defaults, true);
    }

    if (contains(arguments, "--nokto-updated-relaunch")) {
        waitForPreviousCopy(bundle);
        settings::moveToApplicationsOffered.write(m_services.defaults, true);
    }

    const bool locked = acquireInstanceLock(m_services.caches, bundle, m_services.display);
    bool attempted = false;
    const std::string& home = m_services.home;

    auto askAndCheck = [&](const std::string& target) {
        attempted = true;
        if (m_services.openRunningCopy)
            m_services.openRunningCopy(target);
        return candidates(locked, bundle);
    };

    std::optional<std::string> target = preferredPeerPath(candidates(locked, bundle), home);
    std::optional<std::string> confirmed;
    if (target) {
        std::vector<std::string> again = askAndCheck(*target);
        if (contains(again, *target)) {
            confirmed = target;
        } else if ((target = preferredPeerPath(again, home))) {
            again = askAndCheck(*target);
            if (contains(again, *target))
                confirmed = target;
        }
    }

    if (confirmed) {
        releaseInstanceLock();
        const std::string asked = m_services.handed.empty() ? "asked it for Settings" : "handed it " + m_services.handed;
        logLine("another copy runs (" + *confirmed + "); " + asked + ", this one (" + bundlePath + ") quits");
        return true;
    }
    if (!locked)
        acquireInstanceLock(m_services.caches, bundle, m_services.display);
    if (attempted)
        logLine("the other copy quit meanwhile; this one (" + bundlePath + ") carries on");
    return false;
}

} // namespace nokto
