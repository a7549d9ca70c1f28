#pragma once

#include "platform/Processes.h"

namespace nokto {

// The process table from /proc: `stat` for parent, start and CPU ticks, `exe` for the executable, `comm` for
// the own name. A process that ended or belongs to someone we may not look at is skipped.
class LinuxProcesses final : public Processes {
public:
    std::vector<pid_t> list() const override;
    std::optional<ProcessTimes> times(pid_t pid) const override;
    std::optional<std::string> executablePath(pid_t pid) const override;
    std::optional<std::string> ownName(pid_t pid) const override;
    std::optional<uid_t> user(pid_t pid) const override;
    uid_t ownUser() const override;
    double tickSeconds() const override;
    Seconds uptime() const override;
};

} // namespace nokto
