#pragma once

#include <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto::test {

// trayer, the tray host of the real-desktop tests: a black strip 96 × 32 at the top right of the screen,
// docked and see-through, reserving its height along the top as a panel does when asked; it ends with the
// object.
class TrayHost {
public:
    static constexpr int width = 96;
    static constexpr int height = 32;
    enum class Reserve { nothing, topEdge };

    explicit TrayHost(Reserve reserve = Reserve::nothing) {
        const char* strut = reserve == Reserve::topEdge ? "true" : "false";
        const char* argv[] = {"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "96",
                              "--height", "32", "--SetDockType", "true", "--SetPartialStrut", strut, "--transparent",
                              "true", "--alpha", "0", "--tint", "0x000000", nullptr};
        if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
    }
    ~TrayHost() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

} // namespace nokto::test
