#pragma once

#include "platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nokto {

// What the kernel tells of one process in one read: its parent, when it started and the CPU time it used.
struct ProcessTimes {
    pid_t parent = 0;
    // Start time in CPU ticks after boot; with the pid it names one process, since pids are reused.
    std::uint64_t startTicks = 0;
    // User plus system CPU time in ticks.
    std::uint64_t cpuTicks = 0;
};

// The processes of the system, read on demand from any thread. A process that vanished or cannot be read
// answers none; callers skip it.
class Processes {
public:
    // The most process ids one listing returns.
    static constexpr std::size_t maxListed = 8192;

    virtual ~Processes() = default;

    // Every process id above 0, at most `maxListed`.
    virtual std::vector<pid_t> list() const = 0;
    virtual std::optional<ProcessTimes> times(pid_t pid) const = 0;
    virtual std::optional<std::string> executablePath(pid_t pid) const = 0;
    // The name the process gave itself (a script run by an interpreter shows its own name here).
    virtual std::optional<std::string> ownName(pid_t pid) const = 0;
    virtual std::optional<uid_t> user(pid_t pid) const = 0;
    virtual uid_t ownUser() const = 0;
    // The length of one CPU tick in seconds.
    virtual double tickSeconds() const = 0;
    // Seconds since boot, on the clock the start ticks count on.
    virtual Seconds uptime() const = 0;
};

} // namespace nokto
