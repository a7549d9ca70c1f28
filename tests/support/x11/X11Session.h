#pragma once

#include "backends/linux/XConnection.h"
#include "platform/Drawing.h"
#include "platform/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nokto::test {

// The display of the real-desktop tests: true when $DISPLAY names one. Tests skip without it.
bool hasDisplay();

// The Qt application the backend needs, made once for the whole test run.
void ensureApplication();

// Runs what is due on the event loop (when there is a Qt application) until `condition` holds or
// `timeoutSeconds` passed; answers the condition. Only for waiting on the X server or another process,
// which answer in their own time. Starts no Qt timer.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds = 5.0);

// Runs a program to its end; its exit status.
int run(const std::vector<std::string>& arguments);

// A foreign client window of one colour in a process of its own; killed when this goes away.
class TestClient {
public:
    // `kind` picks a window type or state, as the client program lists them; `windowClass` is the class part
    // of its WM_CLASS.
    TestClient(std::uint32_t rgb, const RootRect& rootRect, const std::string& title, const std::string& kind = "normal",
               const std::string& windowClass = "TestClient");
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    pid_t pid() const { return m_pid; }
    std::uint32_t window() const { return m_window; }
    void kill();

private:
    pid_t m_pid = -1;
    std::uint32_t m_window = 0;
};

// The whole screen as the user sees it, read from the root window.
Image screenshot(XConnection& connection);

// Keeps the whole screen as "<build folder>/screenshots/<name>" for a person to look at.
void keepScreenshot(const std::string& name);

// The colour (0xRRGGBB) of one pixel of a screenshot.
std::uint32_t rgbAt(const Image& image, int x, int y);

} // namespace nokto::test
