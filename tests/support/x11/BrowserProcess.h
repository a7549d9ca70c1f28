#pragma once

#include "platform/Geometry.h"
#include "support/x11/X11Session.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nokto::test {

// Browsers started by the real-desktop tests, and where a colour shows on screen.
inline std::string programPath(const std::string& name) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
        if (access((std::string(folder) + name).c_str(), X_OK) == 0)
            return std::string(folder) + name;
    }
    return {};
}

// A page with a 640 x 360 video element of one colour in a player box, and words below it.
inline constexpr std::uint32_t videoColour = 0x334455;
inline std::string videoPage(const std::string& title) {
    return R"(<!doctype html>
<html><head><title>)" + title + R"(</title>
<style>
body { margin: 0; background: #ffffff; }
.player-box { position: absolute; left: 40px; top: 30px; width: 640px; height: 360px; background: #222222; }
video { display: block; background: #334455; }
</style></head>
<body><div class="player-box"><video class="main-video" width="640" height="360"></video></div>
<p style="position: absolute; top: 420px; left: 40px">Words below the video.</p></body></html>
)";
}

// A browser in a process group of its own, ended with its helpers when this goes away.
class BrowserProcess {
public:
    explicit BrowserProcess(const std::vector<std::string>& arguments) {
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            // Chromium and Firefox switch their accessibility on for these.
            setenv("ACCESSIBILITY_ENABLED", "1", 1);
            setenv("GNOME_ACCESSIBILITY", "1", 1);
            std::vector<char*> argv;
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~BrowserProcess() {
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGTERM);
        int status = 0;
        if (!test::waitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 5)) {
            ::kill(-m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// Where the video's own colour shows on screen: the picture's rectangle as the user sees it.
inline std::optional<WindowRect> colourBox(const Image& shot, std::uint32_t rgb) {
    int minX = shot.width, minY = shot.height, maxX = -1, maxY = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (test::rgbAt(shot, x, y) != rgb)
                continue;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return std::nullopt;
    return WindowRect{double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1)};
}

} // namespace nokto::test
