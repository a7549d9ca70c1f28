#pragma once

#include "support/CommandOutput.h"
#include "support/x11/X11Session.h"

#include <csignal>
#include <cstdint>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace nokto::test {

// A real text editor (Mousepad) on the test display, placed where a test wants it: typing into it puts "*"
// into its title, and closing it with unsaved text opens its "Save Changes" dialog. Ended with this.
class EditorProcess {
public:
    explicit EditorProcess(const RootRect& frame) {
        std::vector<std::string> arguments = {"mousepad", "--disable-server"};
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            return;
        }
        m_window = findWindow();
        if (m_window == 0)
            return;
        const std::string id = std::to_string(m_window);
        run({"xdotool", "windowsize", "--sync", id, std::to_string(frame.width), std::to_string(frame.height)});
        run({"xdotool", "windowmove", "--sync", id, std::to_string(frame.x), std::to_string(frame.y)});
    }
    ~EditorProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;

    pid_t pid() const { return m_pid; }
    std::uint32_t window() const { return m_window; }

    // Focuses the editor and types into its text.
    bool type(const std::string& text) const {
        const std::string id = std::to_string(m_window);
        return run({"xdotool", "windowactivate", "--sync", id}) == 0 && run({"xdotool", "type", text}) == 0;
    }
    // Asks the editor's window to close, as its title bar's close button does (through the window manager, no
    // input of the user's): with unsaved text it asks whether to save first, in a dialog of its own.
    bool askToClose() const { return run({"wmctrl", "-i", "-c", std::to_string(m_window)}) == 0; }
    // Cancels the dialog the editor shows.
    bool cancelDialog() const { return run({"xdotool", "key", "Escape"}) == 0; }
    bool showsItsDialog() const { return !commandOutput("xdotool search --onlyvisible --name 'Save Changes'").empty(); }
    // The editor's title as the window manager shows it.
    std::string title() const { return commandOutput("xdotool getwindowname " + std::to_string(m_window)); }

private:
    std::uint32_t findWindow() const {
        std::uint32_t found = 0;
        waitUntil(
            [&] {
                const std::string ids =
                    commandOutput("xdotool search --onlyvisible --pid " + std::to_string(m_pid) + " --class mousepad");
                found = ids.empty() ? 0 : std::uint32_t(std::stoul(ids));
                return found != 0;
            },
            10);
        return found;
    }
    static std::string commandOutput(const std::string& command) {
        std::string output = outputOf(command + " 2>/dev/null");
        while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
            output.pop_back();
        return output;
    }

    pid_t m_pid = -1;
    std::uint32_t m_window = 0;
};

} // namespace nokto::test
