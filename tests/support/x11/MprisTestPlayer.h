#pragma once

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nokto::test {

// The media player of the session bus with a window of one colour (tests/x11client/MprisTestPlayer.cpp),
// its status set by the test. Ended with this.
class MprisTestPlayer {
public:
    MprisTestPlayer(const std::string& colour, int x, int y, int width, int height, const std::string& name,
                    const std::string& status) {
        int output[2], input[2];
        if (pipe(output) != 0 || pipe(input) != 0)
            return;
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nokto_mpris_player").string();
        std::vector<std::string> arguments = {path, colour, std::to_string(x), std::to_string(y),
                                              std::to_string(width), std::to_string(height), name, status};
        std::vector<std::string> environment = {"QT_QPA_PLATFORM=xcb"};
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        close(input[0]);
        m_output = output[0];
        m_input = input[1];
    }
    ~MprisTestPlayer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
        if (m_input >= 0)
            close(m_input);
    }
    MprisTestPlayer(const MprisTestPlayer&) = delete;
    MprisTestPlayer& operator=(const MprisTestPlayer&) = delete;

    // Waits for the line the player writes once its window is shown and its name owned; false when it
    // ended first.
    bool waitUntilShown() {
        char ch = 0;
        while (m_pid > 0 && m_output >= 0 && read(m_output, &ch, 1) == 1)
            if (ch == '\n')
                return true;
        return false;
    }

    // "Playing", "Paused" or "Stopped", told to the bus as a player tells it.
    bool setStatus(const std::string& status) {
        const std::string line = status + "\n";
        return m_input >= 0 && write(m_input, line.data(), line.size()) == ssize_t(line.size());
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    int m_input = -1;
};

} // namespace nokto::test
