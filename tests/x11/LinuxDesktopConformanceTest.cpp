#include "backends/linux/LinuxDesktop.h"
#include "backends/linux/XConnection.h"
#include "support/InputConformance.h"
#include "support/PanelsConformance.h"
#include "support/WindowListConformance.h"
#include "support/WorkspaceConformance.h"
#include "support/x11/X11Session.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace nokto::test {
namespace {
namespace linux_desktop_conformance_test {

struct QtApplication {
    QtApplication() { ensureApplication(); }
};

// The real desktop behind the shared window, panel, input and workspace tests: client windows in processes of their
// own, the user's actions played with xdotool, the screen read back from the root window.
struct LinuxDesktopBackend {
    QtApplication qt;
    LinuxDesktop desk;
    Platform services = desk.platform();
    std::map<std::uint32_t, std::unique_ptr<TestClient>> clients;

    WindowList& windowList() { return services.windowList; }
    Panels& panels() { return services.panels; }
    Screens& screens() { return services.screens; }
    Input& input() { return services.input; }
    Workspace& workspace() { return services.workspace; }

    double height() { return firstScreenHeight(services.screens.screens()); }

    std::uint32_t addClient(const WindowRect& bounds, Color color) {
        auto channel = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        const std::uint32_t rgb = channel(color.red) << 16 | channel(color.green) << 8 | channel(color.blue);
        // Frameless, so that the window is its client on both backends; frames have tests of their own.
        auto client =
            std::make_unique<TestClient>(rgb, desk.connection().serverToRoot(bounds), "conformance", "frameless");
        const std::uint32_t number = client->window();
        clients[number] = std::move(client);
        // The window manager maps, places and focuses a new client in its own time: wait until it shows.
        waitUntil([&] {
            const std::optional<WindowRect> rect = listedBounds(windowList().windowRecord(number).at(0));
            return rect && nearColor(colorAt(toScreen(WindowPoint{rect->midX(), rect->midY()}, height())), color);
        });
        return number;
    }
    pid_t clientPid(std::uint32_t number) { return clients.count(number) ? clients[number]->pid() : 0; }
    void raiseClient(std::uint32_t number) { run({"xdotool", "windowactivate", "--sync", std::to_string(number)}); }
    void closeClient(std::uint32_t number) {
        if (clients.count(number))
            clients[number]->kill();
    }
    Color colorAt(Point p) {
        const Image shot = screenshot(desk.connection());
        const std::uint32_t rgb = rgbAt(shot, int(std::floor(p.x)), int(std::floor(height() - p.y)));
        return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
    }
    std::string rootX(Point p) { return std::to_string(int(std::floor(p.x))); }
    std::string rootY(Point p) { return std::to_string(int(std::floor(height() - p.y))); }
    void click(Point p) { run({"xdotool", "mousemove", "--sync", rootX(p), rootY(p), "click", "1"}); }
    // A warp is no input of the user: the last step is a relative move, as a mouse sends it.
    void movePointerFromOutside(Point p) {
        run({"xdotool", "mousemove", "--sync", rootX({p.x - 1, p.y}), rootY(p), "mousemove_relative", "--sync", "1", "0"});
    }
    void pressKeyFromOutside(std::uint16_t keyCode) {
        run({"xdotool", "key", keyCode == KeyCode::escape ? "Escape" : "a"});
    }
    // Polling never lets the event loop block, so events xcb queued while reading a reply are handed out here.
    bool waitUntil(const std::function<bool()>& done) {
        return nokto::test::waitUntil([&] {
            desk.connection().dispatchPending();
            return done();
        });
    }
    void settle() {
        QCoreApplication::processEvents();
        desk.connection().dispatchPending();
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(X11, WindowListConformance, LinuxDesktopBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(X11, PanelsConformance, LinuxDesktopBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(X11, InputConformance, LinuxDesktopBackend);
INSTANTIATE_TYPED_TEST_SUITE_P(X11, WorkspaceConformance, LinuxDesktopBackend);

} // namespace
} // anonymous namespace
} // namespace nokto::test
