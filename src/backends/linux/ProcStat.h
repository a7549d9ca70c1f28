#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace nokto {

// The fields of /proc/<pid>/stat that the program reads, from one read of the file.
struct ProcStat {
    char state = '?';
    pid_t parent = 0;
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::uint64_t startTicks = 0; // CPU ticks after boot
};

// One read of /proc/<pid>/stat; none when the process is gone or the file cannot be parsed. The command
// name may hold blanks and parentheses, so the fields are counted from its last ')'.
std::optional<ProcStat> readProcStat(pid_t pid);

// Ticks per second of the kernel's process times.
long clockTicksPerSecond();

// When the process started, as wall time.
std::optional<WallTime> processStartTime(pid_t pid);

} // namespace nokto
