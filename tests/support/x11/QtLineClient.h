#pragma once

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nokto::test {

// The Qt test window with a line edit (and, when asked, a push button after it in the focus chain), its
// accessibility bridge on; the edit's text is written to a file. Ended with this.
class QtLineClient {
public:
    struct Spec {
        std::string colour = "0000FF";
        int x = 100, y = 120, width = 400, height = 200;
        std::string textFile;
        bool withButton = false;
    };

    explicit QtLineClient(const Spec& spec) {
        int output[2];
        if (pipe(output) != 0)
            return;
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nokto_qt_line_client").string();
        std::vector<std::string> arguments = {path,
                                              spec.colour,
                                              std::to_string(spec.x),
                                              std::to_string(spec.y),
                                              std::to_string(spec.width),
                                              std::to_string(spec.height),
                                              spec.textFile};
        if (spec.withButton)
            arguments.emplace_back("button");
        std::vector<std::string> environment = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"};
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
        posix_spawn_file_actions_addclose(&actions, output[0]);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        m_output = output[0];
    }
    ~QtLineClient() { end(); }
    QtLineClient(const QtLineClient&) = delete;
    QtLineClient& operator=(const QtLineClient&) = delete;

    // Waits for the line the client writes once its window is shown; false when it ended first. The
    // output stays open while the client runs: a later write must not end it.
    bool waitUntilShown() {
        char ch = 0;
        while (m_pid > 0 && m_output >= 0 && read(m_output, &ch, 1) == 1)
            if (ch == '\n')
                return true;
        return false;
    }

    pid_t pid() const { return m_pid; }
    // Ends the client at once (it is gone when this returns).
    void end() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_output >= 0) {
            close(m_output);
            m_output = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
};

} // namespace nokto::test
