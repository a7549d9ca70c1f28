#pragma once

#include "platform/ProgramCopies.h"
#include "platform/Workspace.h"

#include <functional>
#include <map>

namespace nokto {

// The copies of the program on the simulated desktop: scripted processes, some of them counted as running
// copies; started programs are recorded and, unless the test says otherwise, become processes that run
// from the started executable without counting as copies yet.
class SimProgramCopies final : public ProgramCopies {
public:
    struct Started {
        std::string executable;
        std::vector<std::string> arguments;
    };
    using StartHandler = std::function<std::variant<pid_t, std::string>(const Started&)>;

    explicit SimProgramCopies(const Workspace& workspace) : m_workspace(workspace) {}

    pid_t ownPid() const override { return m_workspace.ownPid(); }
    std::vector<ProgramProcess> runningCopies() const override;
    std::optional<ProgramProcess> process(pid_t pid) const override;
    std::variant<pid_t, std::string> start(const std::string& executable,
                                           const std::vector<std::string>& arguments) override;
    TrashResult moveToTrash(const std::string& path) override;
    std::optional<bool> isOnReadOnlyVolume(const std::string&) const override { return m_readOnly; }

    // A process of this user on this display, counted as a running copy or not.
    void addProcess(pid_t pid, std::string executable, bool countsAsCopy);
    void endProcess(pid_t pid);
    void onStart(StartHandler handler) { m_onStart = std::move(handler); }
    const std::vector<Started>& started() const { return m_started; }
    const std::vector<std::string>& trashed() const { return m_trashed; }
    void setReadOnlyVolume(std::optional<bool> readOnly) { m_readOnly = readOnly; }
    // When set, a trashed item really moves into this folder (under its own name), as a Trash would take it.
    void setTrashFolder(std::string folder) { m_trashFolder = std::move(folder); }

private:
    struct Entry {
        ProgramProcess process;
        bool countsAsCopy = false;
    };

    const Workspace& m_workspace;
    std::map<pid_t, Entry> m_processes;
    std::vector<Started> m_started;
    std::vector<std::string> m_trashed;
    StartHandler m_onStart;
    std::string m_trashFolder;
    std::optional<bool> m_readOnly = false;
    pid_t m_nextPid = 7000;
};

} // namespace nokto
