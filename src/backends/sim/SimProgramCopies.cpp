/*
 * Plays process starts and the Trash from memory and records each request before acting on it, so
 * refused ones show up too. Starts go to the test's handler when there is one; otherwise they add
 * an entry to the same process table that the queries read. Disk is touched only when a Trash
 * folder is set.
 */
#include "backends/sim/SimProgramCopies.h"

#include <cstdio>
#include <filesystem>

namespace nokto {

std::vector<ProgramProcess> SimProgramCopies::runningCopies() const {
    std::vector<ProgramProcess> copies;
    for (const auto& [pid, entry] : m_processes)
        if (entry.countsAsCopy)
            copies.push_back(entry.process);
    return copies;
}

std::optional<ProgramProcess> SimProgramCopies::process(pid_t pid) const {
    const auto it = m_processes.find(pid);
    if (it == m_processes.end())
        return std::nullopt;
    return it->second.process;
}

std::variant<pid_t, std::string> SimProgramCopies::start(const std::string& executable,
                                                         const std::vector<std::string>& arguments) {
    m_started.push_back({executable, arguments});
    if (m_onStart)
        return m_onStart(m_started.back());
    const pid_t pid = m_nextPid++;
    // The new process can be found by pid but stays out of runningCopies() until addProcess()
    // replaces its entry with a counted one.
    addProcess(pid, executable, false);
    return pid;
}

TrashResult SimProgramCopies::moveToTrash(const std::string& path) {
    m_trashed.push_back(path);
    if (m_trashFolder.empty())
        return {true, {}};
    // A folder that cannot be made needs no report here, because the rename below then fails and
    // returns the error.
    std::error_code ignored;
    std::filesystem::create_directories(m_trashFolder, ignored);
    const std::string target = m_trashFolder + "/" + std::filesystem::path(path).filename().string();
    if (std::rename(path.c_str(), target.c_str()) != 0)
        return {false, "the Trash folder " + m_trashFolder + " cannot take it"};
    return {true, {}};
}

void SimProgramCopies::addProcess(pid_t pid, std::string executable, bool countsAsCopy) {
    m_processes[pid] = Entry{ProgramProcess{pid, std::move(executable), false, std::nullopt}, countsAsCopy};
}

void SimProgramCopies::endProcess(pid_t pid) { m_processes.erase(pid); }

} // namespace nokto
