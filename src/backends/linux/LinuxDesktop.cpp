/*
 * Builds the Linux backend's parts in order of dependence and hands them out together as one
 * Platform. The run loop and the X connection are made first because many later parts take one or
 * both. Parts that must tell each other something are joined by small callbacks holding raw
 * pointers to objects this class owns, so the order of the members in the class, which sets the
 * order of destruction, matters as well as the order of construction.
 */
#include "backends/linux/LinuxDesktop.h"

#include "backends/linux/AtSpiAccessibility.h"
#include "backends/linux/CurlHttp.h"
#include "backends/linux/DBusNotifications.h"
#include "backends/linux/DisplayIdleLocks.h"
#include "backends/linux/EglGpuDevice.h"
#include "backends/linux/EwmhWindowList.h"
#include "backends/linux/JsonFileDefaults.h"
#include "backends/linux/LauncherBadges.h"
#include "backends/linux/LinuxAppearance.h"
#include "backends/linux/LinuxProcesses.h"
#include "backends/linux/LinuxWorkspace.h"
#include "backends/linux/PulseAudio.h"
#include "backends/linux/QtRunLoop.h"
#include "backends/linux/ToolkitRootNotices.h"
#include "backends/linux/XConnection.h"
#include "backends/linux/XInput.h"
#include "backends/linux/XPanels.h"
#include "backends/linux/XdgPaths.h"
#include "backends/linux/XrandrScreens.h"

#include <xcb/screensaver.h>

#include <cstdlib>
#include <sstream>

namespace nokto {

namespace {

// Test builds reach a loopback update server for the real host name, trusting its test authority.
CurlHttp::TestRouting httpRouting() {
#ifdef NOKTO_UPDATE_TEST_HOOKS
    // The environment is read only in builds with the test hooks; others return an empty routing.
    CurlHttp::TestRouting routing;
    if (const char* routes = std::getenv("NOKTO_TEST_UPDATE_CONNECT_TO")) {
        std::stringstream list(routes);
        std::string route;
        // Routes are separated by commas and empty pieces are skipped, so "a,,b" gives two routes.
        while (std::getline(list, route, ','))
            if (!route.empty())
                routing.connectTo.push_back(route);
    }
    if (const char* caFile = std::getenv("NOKTO_TEST_UPDATE_CA_FILE"))
        routing.caFile = caFile;
    return routing;
#else
    return {};
#endif
}

} // namespace

LinuxDesktop::LinuxDesktop(std::function<void(const std::string&)> log, ShownPanelWindows* shownPanels)
    : m_runLoop(std::make_unique<QtRunLoop>()), m_connection(std::make_unique<XConnection>()) {
    // The screens come first: they tell every other part where the first display sits in the root window.
    m_screens = std::make_unique<XrandrScreens>(*m_connection, *m_runLoop);
    const auto screens = m_screens->screens();
    // Without a display there is no first element to read, and the run loop keeps the rate it has.
    if (!screens.empty())
        m_runLoop->setDisplayRate(screens.front().refreshRate);
    m_windowList = std::make_unique<EwmhWindowList>(*m_connection);
    // The run loop is passed twice because it fills two separate parameters, as it does again in
    // platform().
    m_panels = std::make_unique<XPanels>(*m_connection, *m_runLoop, *m_runLoop, *m_windowList);
    m_panels->reportShownWindowsTo(shownPanels);
    m_input = std::make_unique<XInput>(*m_connection, *m_runLoop);
    m_toolkitRootNotices = std::make_unique<ToolkitRootNotices>(*m_connection, ToolkitRootNotices::qtConnection());
    m_workspace = std::make_unique<LinuxWorkspace>(*m_connection);
    // Set here and not beside the screens' construction because the callback needs the workspace,
    // which has only now been made.
    m_screens->setPowerNotice([workspace = m_workspace.get()](bool asleep) {
        workspace->tellSessionEvent(asleep ? WorkspaceEvent::screensDidSleep : WorkspaceEvent::screensDidWake);
    });
    m_paths = std::make_unique<XdgPaths>();
    // The log function is moved away here and must not be used below; the parts made later log
    // through the connection.
    m_defaults = std::make_unique<JsonFileDefaults>(*m_paths, std::move(log));
    m_notifications = std::make_unique<DBusNotifications>();
    m_notifications->setLog([connection = m_connection.get()](const std::string& line) { connection->log(line); });
    m_appearance = std::make_unique<LinuxAppearance>();
    m_processes = std::make_unique<LinuxProcesses>();
    m_audio = std::make_unique<PulseAudio>();
    m_badges = std::make_unique<LauncherBadges>(
        [workspace = m_workspace.get()](pid_t pid) -> std::optional<LauncherBadges::AppOfProcess> {
            // An app without a bundle id cannot match the id in a signal, so it is answered as
            // none and the badge check goes on to the parent process. The badges are declared
            // after the workspace and the connection and so are destroyed before them, which keeps
            // both captured pointers valid.
            const auto app = workspace->app(pid);
            if (!app || app->bundleId.empty())
                return std::nullopt;
            return LauncherBadges::AppOfProcess{app->bundleId, app->name};
        },
        [connection = m_connection.get()](const std::string& line) { connection->log(line); });
    m_power = std::make_unique<DisplayIdleLocks>([connection = m_connection.get()](bool suspend) {
        // The connection is tested on each call, since it may not be open. The flush is needed
        // because xcb only queues the request.
        if (connection->isConnected()) {
            xcb_screensaver_suspend(connection->raw(), suspend ? 1 : 0);
            xcb_flush(connection->raw());
        }
    });
    m_accessibility = std::make_unique<AtSpiAccessibility>(*m_connection);
    m_http = std::make_unique<CurlHttp>(*m_runLoop, httpRouting());
    // Effect frames go straight into the panels on the panels' own connection.
    m_gpu = std::make_unique<EglGpuDevice>(*m_runLoop, m_connection->isConnected() ? m_connection->raw() : nullptr,
                                           m_connection->screenNumber());
}

// Defaulted here, where the parts' types are complete; the header only declares them, and
// unique_ptr cannot delete an incomplete type.
LinuxDesktop::~LinuxDesktop() = default;

bool LinuxDesktop::isConnected() const { return m_connection->isConnected(); }

void LinuxDesktop::useTransferHopProgram(std::string program) { m_http->setHopProgram(std::move(program)); }

Platform LinuxDesktop::platform() {
    // The views' pointers are followed at the time of the call, so the use... setters must run
    // first; a Platform already made does not see a later one.
    return Platform{*m_runLoop, *m_runLoop, *m_screens, *m_windowList, *m_panels, *m_input,
                    *m_workspace, *m_defaults, *m_notifications, *m_paths, *m_appearance,
                    *m_processes, *m_audio, *m_power, *m_statusBarItem, *m_accessibility, *m_http, *m_badges, *m_gpu,
                    *m_buttonAlerts, *m_programCopies, *m_quickPanelWindow, *m_settingsWindowHost,
                    *m_windowPickerPanel};
}

} // namespace nokto
