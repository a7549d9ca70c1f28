#pragma once

// The app a process belongs to, and the app that started a command. Shared by the program and duskcmd, so
// this file and its source use the standard library, POSIX and nlohmann-json only, and nothing else of ours.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace nokto {

// A desktop entry as far as app ids and names go: its id is the file name without ".desktop".
struct DesktopEntry {
    std::string id;
    std::string name;
};

// The desktop entries of `folders` (earlier folders take precedence), each under the lower-cased
// StartupWMClass, the file name of the program its Exec line starts, and its own id.
std::map<std::string, DesktopEntry> scanDesktopEntries(const std::vector<std::string>& folders);

// The "applications" folders of the XDG data folders, in order of precedence.
std::vector<std::string> xdgApplicationFolders();

// The parent pid in the text of /proc/<pid>/stat: the second field after the last ")", since the process
// name before it may hold blanks and parentheses.
std::optional<pid_t> parentPidFromStat(std::string_view stat);
// The session id in the same text: the fifth field after the last ")".
std::optional<pid_t> sessionFromStat(std::string_view stat);

// The product's own ids, which the lookup passes over.
bool isOwnAppID(std::string_view appID);

// Where the lookup reads; tests point both at fixture folders.
struct HostAppSources {
    std::string procRoot = "/proc";
    std::vector<std::string> applicationFolders = xdgApplicationFolders();
};

// Finds the app of a process: the id of its sandbox or of its systemd app unit, else the "id" of the
// app-info.json at the top of the install tree holding its executable (the outermost one), else the desktop
// entry that matches its executable's file name. The host app of a command is the first app found walking
// up from its parent, past the product's own ids; when none is found and the walk came through the shell
// that leads the command's session, the program of the terminal (or the editor's terminal pane) that started
// that shell, named by its executable.
class HostAppLookup {
public:
    static constexpr int maxExamined = 16;

    explicit HostAppLookup(HostAppSources sources = {});

    std::optional<std::string> appIDOf(pid_t pid);
    // Walks from `firstParent` up at most `maxExamined` processes; process 1 is never examined.
    std::optional<std::string> hostAppID(pid_t firstParent);

private:
    std::string procFile(pid_t pid, const std::string& name) const;
    std::optional<std::string> sandboxAppID(pid_t pid) const;
    std::optional<std::string> appUnitID(pid_t pid) const;
    std::optional<std::string> installTreeAppID(const std::string& executable) const;
    std::optional<std::string> desktopEntryAppID(const std::string& executable);
    // The walk up; `passedLeader` tells whether it came through the session's leader `leader`.
    std::optional<std::string> appUpFrom(pid_t firstParent, std::optional<pid_t> leader, bool& passedLeader);
    std::optional<std::string> terminalProgram(pid_t leader) const;
    std::optional<pid_t> statField(pid_t pid, std::optional<pid_t> (*field)(std::string_view)) const;

    HostAppSources m_sources;
    std::optional<std::map<std::string, DesktopEntry>> m_entries; // scanned on first need
};

} // namespace nokto
