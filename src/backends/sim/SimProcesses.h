#pragma once

#include "platform/Clock.h"
#include "platform/Processes.h"

#include <map>

namespace nokto {

// A scripted process of the simulated desktop. `load` is the CPU it uses, in percent of one core; its
// ticks grow with virtual time at that rate.
struct SimProcess {
    pid_t pid = 0;
    pid_t parent = 1;
    std::string path;
    std::string name; // the own name; the last part of the path when empty
    uid_t user = 1000;
    double load = 0;
    bool readable = true; // false: listed, but every read fails, as for another user's process
};

// The process table of the simulated desktop in virtual time. Every process started gets a start tick of its
// own, so a pid used again names a new process.
class SimProcesses final : public Processes {
public:
    explicit SimProcesses(const Clock& clock) : m_clock(clock) {}

    std::vector<pid_t> list() const override;
    std::optional<ProcessTimes> times(pid_t pid) const override;
    std::optional<std::string> executablePath(pid_t pid) const override;
    std::optional<std::string> ownName(pid_t pid) const override;
    std::optional<uid_t> user(pid_t pid) const override;
    uid_t ownUser() const override { return 1000; }
    double tickSeconds() const override { return 0.01; }
    Seconds uptime() const override { return m_clock.uptime(); }

    // Starts a process (replacing one with the same pid).
    void start(const SimProcess& process);
    void end(pid_t pid);
    void setLoad(pid_t pid, double percent);
    // Adds CPU time at once, in ticks.
    void addTicks(pid_t pid, std::uint64_t ticks);
    // How often the table was listed and how often one process's times were read.
    int listings() const { return m_listings; }
    int timeReads() const { return m_timeReads; }

private:
    struct Entry {
        SimProcess process;
        std::uint64_t startTicks = 0;
        double ticks = 0;
        Seconds ticksAt = 0;
    };
    const Entry* readable(pid_t pid) const;
    void settle(Entry& entry) const;

    const Clock& m_clock;
    std::map<pid_t, Entry> m_entries;
    std::uint64_t m_starts = 0;
    mutable int m_listings = 0;
    mutable int m_timeReads = 0;
};

} // namespace nokto
