#pragma once

#include "support/x11/X11Session.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nokto::test {

// The built program, run as a user would: spawned with this process' environment plus `overrides` (an empty
// value removes the variable), its log read back line by line.
class ProgramRun {
public:
    static std::string programPath() {
        const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
        return binaryDir ? std::string(binaryDir) + "/nokto" : std::string();
    }
    // What that front runs when no copy takes the launch over, as the build lays it out.
    static std::string programItselfPath() {
        const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
        return binaryDir ? std::string(binaryDir) + "/libexec/nokto/nokto" : std::string();
    }
    // Puts the built front, program and transfer helper into the install tree `tree` as a release ships them,
    // without their debug sections: bin/nokto, libexec/nokto/nokto and libexec/nokto/nokto-transfer. Whether
    // all three went in.
    static bool installInto(const std::string& tree) {
        std::filesystem::create_directories(tree + "/bin");
        std::filesystem::create_directories(tree + "/libexec/nokto");
        return run({"strip", "--strip-debug", "-o", tree + "/bin/nokto", programPath()}) == 0 &&
               run({"strip", "--strip-debug", "-o", tree + "/libexec/nokto/nokto", programItselfPath()}) == 0 &&
               run({"strip", "--strip-debug", "-o", tree + "/libexec/nokto/nokto-transfer",
                    programItselfPath() + "-transfer"}) == 0;
    }

    // Starts the program (through its front, unless `program` names another executable); its pid, -1 when it
    // could not start.
    static pid_t spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& overrides = {},
                       int stderrFd = -1, const std::string& program = programPath()) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (!overrides.count(name))
                environment.push_back(text);
        }
        for (const auto& [name, value] : overrides)
            if (!value.empty())
                environment.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> all = {program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stderrFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // The exit status once the process has ended within `seconds`; -1 when it still runs (or died by a signal).
    static int exitStatus(pid_t pid, double seconds) {
        int status = 0;
        if (!waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static bool stillRuns(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }
    // Ends a copy that runs; answers its exit status.
    static int stop(pid_t pid) {
        ::kill(pid, SIGTERM);
        const int status = exitStatus(pid, 10);
        if (status < 0 && stillRuns(pid)) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return status;
    }

    // The log lines of the program in `stateFolder` (the XDG state folder), each "[pid] message".
    static std::vector<std::string> logLines(const std::string& stateFolder) {
        std::vector<std::string> out;
        std::ifstream in(stateFolder + "/local.umbrafold/Umbrafold.log");
        for (std::string line; std::getline(in, line);) {
            const auto open = line.find(" [");
            out.push_back(open == std::string::npos ? line : line.substr(open + 1));
        }
        return out;
    }
    // The log lines, each ended by a line feed, for a failure message.
    static std::string logText(const std::string& stateFolder) {
        std::string out;
        for (const std::string& line : logLines(stateFolder))
            out += line + "\n";
        return out;
    }
    // Whether a line of the process `pid` (any process for 0) begins with `prefix`.
    static bool logged(const std::string& stateFolder, const std::string& prefix, pid_t pid = 0) {
        for (const std::string& line : logLines(stateFolder)) {
            const auto close = line.find("] ");
            if (close == std::string::npos)
                continue;
            if (pid != 0 && line.substr(1, close - 1) != std::to_string(pid))
                continue;
            if (line.compare(close + 2, prefix.size(), prefix) == 0)
                return true;
        }
        return false;
    }
};

} // namespace nokto::test
