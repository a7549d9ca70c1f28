#include "backends/sim/SimDesktop.h"
#include "support/InputConformance.h"
#include "support/PanelsConformance.h"
#include "support/WindowListConformance.h"
#include "support/WorkspaceConformance.h"

#include <string>

namespace nokto::test {
namespace {
namespace sim_desktop_conformance_test {

// The simulated desktop behind the shared window, panel, input and workspace tests: one 800 x 600 screen, each client
// window owned by a process of its own. Waiting moves virtual time in small steps, for at most a minute.
struct SimDesktopBackend {
    SimDesktopBackend() { desk.addScreen({0, 0, 800, 600}); }

    WindowList& windowList() { return desk.windows(); }
    Panels& panels() { return desk.panels(); }
    Screens& screens() { return desk.screens(); }
    Input& input() { return desk.input(); }
    Workspace& workspace() { return desk.workspace(); }

    std::uint32_t addClient(const WindowRect& bounds, Color color) {
        const pid_t pid = nextPid++;
        desk.addApp({pid, "org.client" + std::to_string(pid), "Client", "/usr/bin/client", desk.runLoop().now(),
                     ActivationPolicy::regular});
        return desk.addWindow({pid, "Client", "Client " + std::to_string(pid), bounds, WindowLayers::normal, 1, color});
    }
    pid_t clientPid(std::uint32_t number) {
        const SimWindowSpec* spec = desk.windows().window(number);
        return spec ? spec->pid : 0;
    }
    void raiseClient(std::uint32_t number) { desk.windows().raiseWindow(number); }
    // The client's process ends, and its window with it.
    void closeClient(std::uint32_t number) { desk.quitApp(clientPid(number)); }
    Color colorAt(Point p) { return desk.colorAt(p); }
    void click(Point p) { desk.click(p); }
    void pressKeyFromOutside(std::uint16_t keyCode) { desk.pressKey(keyCode); }
    void movePointerFromOutside(Point p) { desk.movePointer(p); }

    bool waitUntil(const std::function<bool()>& done) {
        for (int step = 0; step < 1200; ++step) {
            desk.runLoop().runUntilIdle();
            if (done())
                return true;
            desk.runLoop().advanceBy(0.05);
        }
        return done();
    }
    void settle() { desk.runLoop().runUntilIdle(); }

    SimDesktop desk;
    pid_t nextPid = 600;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, WindowListConformance, SimDesktopBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, PanelsConformance, SimDesktopBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, InputConformance, SimDesktopBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, WorkspaceConformance, SimDesktopBackend);

} // namespace
} // anonymous namespace
} // namespace nokto::test
