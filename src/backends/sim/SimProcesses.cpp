/*
 * Keeps a table of scripted processes and works out their CPU ticks from the clock only when
 * asked, so nothing has to run as time moves. An entry holds the ticks counted up to a moment, and
 * a read adds what the load has earned since. Times, path and name need a readable process, while
 * the user is told for any process in the table.
 */
#include "backends/sim/SimProcesses.h"

#include <cmath>

namespace nokto {

std::vector<pid_t> SimProcesses::list() const {
    ++m_listings;
    std::vector<pid_t> pids;
    for (const auto& [pid, entry] : m_entries) {
        // The map is ordered by pid, so the cap leaves out the highest pids.
        if (pids.size() >= maxListed)
            break;
        pids.push_back(pid);
    }
    return pids;
}

const SimProcesses::Entry* SimProcesses::readable(pid_t pid) const {
    const auto it = m_entries.find(pid);
    return it != m_entries.end() && it->second.process.readable ? &it->second : nullptr;
}

void SimProcesses::settle(Entry& entry) const {
    const Seconds now = m_clock.uptime();
    entry.ticks += entry.process.load / 100.0 * (now - entry.ticksAt) / tickSeconds();
    entry.ticksAt = now;
}

std::optional<ProcessTimes> SimProcesses::times(pid_t pid) const {
    ++m_timeReads;
    const Entry* entry = readable(pid);
    if (!entry)
        return std::nullopt;
    // With 50 percent load, 2 s after ticksAt, this adds 0.5 * 2 / 0.01 = 100 ticks. The entry
    // stays unchanged, and only the sum is rounded.
    const double running = entry->process.load / 100.0 * (m_clock.uptime() - entry->ticksAt) / tickSeconds();
    return ProcessTimes{entry->process.parent, entry->startTicks, std::uint64_t(std::llround(entry->ticks + running))};
}

std::optional<std::string> SimProcesses::executablePath(pid_t pid) const {
    const Entry* entry = readable(pid);
    if (!entry || entry->process.path.empty())
        return std::nullopt;
    return entry->process.path;
}

std::optional<std::string> SimProcesses::ownName(pid_t pid) const {
    const Entry* entry = readable(pid);
    if (!entry)
        return std::nullopt;
    if (!entry->process.name.empty())
        return entry->process.name;
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    const std::string& path = entry->process.path;
    return path.substr(path.rfind('/') + 1);
}

std::optional<uid_t> SimProcesses::user(pid_t pid) const {
    const auto it = m_entries.find(pid);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.process.user;
}

void SimProcesses::start(const SimProcess& process) {
    Entry entry;
    entry.process = process;
    // The counter sets apart starts within the same tick: at uptime 1000, the first two starts get
    // 100001 and 100002.
    entry.startTicks = std::uint64_t(std::llround(m_clock.uptime() / tickSeconds())) + ++m_starts;
    entry.ticksAt = m_clock.uptime();
    m_entries[process.pid] = entry;
}

void SimProcesses::end(pid_t pid) { m_entries.erase(pid); }

void SimProcesses::setLoad(pid_t pid, double percent) {
    const auto it = m_entries.find(pid);
    if (it == m_entries.end())
        return;
    // Counts the ticks so far at the old load; otherwise the new load would apply back to ticksAt.
    settle(it->second);
    it->second.process.load = percent;
}

void SimProcesses::addTicks(pid_t pid, std::uint64_t ticks) {
    const auto it = m_entries.find(pid);
    if (it != m_entries.end())
        it->second.ticks += double(ticks);
}

} // namespace nokto
