#pragma once

#include "common/StartupGate.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

namespace nokto {

// The running copies of this program on the real system, for one user and one X display. A process counts
// only when it holds the instance lock (the lock file or, when that cannot be used, the abstract socket) or
// owns the program's name on the session bus, and when its DISPLAY, read from /proc, is ours; a process
// merely named like us does not count. Each is reported under `bundleIdentifier` with its executable (the
// front that runs it, see ProgramLayout) as the path and its start time as the launch date; this process is
// included when it qualifies.
class ProcessPeers {
public:
    struct Lock {
        std::string filePath;   // the lock file
        std::string socketName; // the abstract socket's name, without its leading zero byte
    };
    // The instance lock a copy of the program holds on `display`: its file in `caches` and its socket.
    static Lock instanceLock(const std::string& caches, const std::string& bundleIdentifier,
                             const std::string& display);
    // The process that owns the program's name on the session bus, if any.
    using BusOwner = std::function<std::optional<pid_t>()>;

    ProcessPeers(std::string bundleIdentifier, std::string display, Lock lock, BusOwner busOwner);

    std::vector<RunningPeerDescriptor> runningCopies() const;
    // The paths of the other copies, in process order.
    std::vector<std::string> otherCopyPaths() const;
    // The process, described, when it is the current user's and runs on our display; running copy or not.
    std::optional<RunningPeerDescriptor> describe(pid_t pid) const;
    // Whether the process is the current user's and runs on our display.
    bool isOnOurDisplay(pid_t pid) const;

private:
    std::set<pid_t> lockHolders() const;

    std::string m_bundleIdentifier;
    std::string m_display;
    Lock m_lock;
    BusOwner m_busOwner;
};

} // namespace nokto
