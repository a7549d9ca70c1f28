#pragma once

#include "app/StartupGate.h"

#include <string>
#include <vector>

namespace nokto {

// The running copies of this program on the real system: processes of the current user whose executable
// has the same file name as ours, read from /proc. Each is reported under `bundleIdentifier` with its
// executable as the path and its start time as the launch date; this process is included.
class ProcessPeers {
public:
    ProcessPeers(std::string ownExecutable, std::string bundleIdentifier);

    std::vector<RunningPeerDescriptor> runningCopies() const;
    // The paths of the other copies, in process order.
    std::vector<std::string> otherCopyPaths() const;

private:
    std::string m_programName;
    std::string m_bundleIdentifier;
};

} // namespace nokto
