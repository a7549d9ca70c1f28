#pragma once

#include "backends/linux/ProcessPeers.h"
#include "platform/ProgramCopies.h"

namespace nokto {

// The program's copies on the real system: the running copies and processes as the per-display peer rule
// sees them (/proc, the instance lock, the session bus), programs started with posix_spawn in a session of
// their own, the freedesktop Trash through GIO, and the read-only flag of a mount from statvfs.
class LinuxProgramCopies final : public ProgramCopies {
public:
    explicit LinuxProgramCopies(const ProcessPeers& peers) : m_peers(peers) {}

    pid_t ownPid() const override;
    std::vector<ProgramProcess> runningCopies() const override;
    std::optional<ProgramProcess> process(pid_t pid) const override;
    std::variant<pid_t, std::string> start(const std::string& executable,
                                           const std::vector<std::string>& arguments) override;
    TrashResult moveToTrash(const std::string& path) override;
    std::optional<bool> isOnReadOnlyVolume(const std::string& path) const override;

private:
    const ProcessPeers& m_peers;
};

} // namespace nokto
