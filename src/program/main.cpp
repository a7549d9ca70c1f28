// The program's entry, run by the `nokto` front (src/front/) when no copy on this display took the launch over:
// answers --help and --version, checks the X display, runs the start-up gate, then creates the real desktop and
// the controller, launches it and runs the event loop until quit. SIGTERM and SIGINT are read by the unblank
// watchdog, which asks the main loop to quit, so quitting runs the controller's clean-up and the program
// leaves with status 0; the watchdog ends the process itself when the main thread is stuck.
#include "program/CommandLine.h"
#include "program/Composition.h"
#include "program/HandoverGate.h"
#include "hub/Controller.h"
#include "hub/ProgramHost.h"
#include "common/Log.h"
#include "common/ProductInfo.h"
#include "common/WindowButtonLayout.h"
#include "install/InstalledTree.h"
#include "install/MovedCopyStart.h"
#include "install/view/MessageBoxAlerts.h"
#include "common/StartupGate.h"
#include "backends/linux/DesktopSettings.h"
#include "backends/linux/JsonFileDefaults.h"
#include "backends/linux/LinuxDesktop.h"
#include "backends/linux/LinuxProgramCopies.h"
#include "backends/linux/ProcessPeers.h"
#include "backends/linux/QtRunLoop.h"
#include "backends/linux/DisplayBusName.h"
#include "backends/linux/SessionBusService.h"
#include "backends/linux/ProgramLayout.h"
#include "backends/linux/UnblankWatchdog.h"
#include "backends/linux/XPanels.h"
#include "backends/linux/XConnection.h"
#include "backends/linux/XdgPaths.h"
#include "status/StatusPopoverController.h"
#include "status/view/QuickPanelWindowView.h"
#include "modes/view/QtWindowPickerPanel.h"
#include "settings/view/QtSettingsWindow.h"
#include "status/view/TrayStatusItem.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The process the program runs in: quitting ends Qt's event loop, and the install folder is the one holding
// the dedicated tree the executable runs from (none for a copy in a shared prefix or a build folder).
class QtProcessHost final : public nokto::ProgramHost {
public:
    explicit QtProcessHost(const nokto::XdgPaths& paths) : m_paths(paths) {}
    void exitProcess(int status) override { QCoreApplication::exit(status); }
    std::optional<std::string> installFolder() override {
        return nokto::installFolderOf(m_paths.executable());
    }

private:
    const nokto::XdgPaths& m_paths;
};

// Qt's X platform sends no picture through the X server's shared memory while this is set.
constexpr char picturesSharedMemoryOff[] = "QT_XCB_NO_MITSHM";

// Runs the event loop for a slice without blocking the thread.
void runFor(nokto::Seconds seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Why the X display cannot be used, in one line for the terminal; none when it can. Asked before Qt, which
// would abort without a word of ours.
std::optional<std::string> displayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::string("nokto: no X display (DISPLAY is not set); start nokto inside an X11 session, or name "
                           "a display: DISPLAY=:0 nokto");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return std::nullopt;
    return "nokto: cannot use the X display \"" + std::string(display) + "\" (" +
           (error == XCB_CONN_CLOSED_PARSE_ERR ? "not a display name" : "the server refused or is not running") +
           "); check that its X server runs and that this user may use it (xauth), or name another display";
}

// What became of asking the running copy to take over.
struct Handover {
    bool attempted = false;
    bool handedOver = false;
    // Why the running copy refused a URL, in its own words.
    std::optional<std::string> refusal;
};

// Hands the URLs in order (none: "show yourself") to the copy on this display through the session bus: the
// holder of this display's name, else (a copy of an earlier version) the holder of the plain name when it runs
// on this display. A copy started at the same moment may not hold its name yet, so the names are waited for a
// little; the plain name held by a copy on another display is not ours to call.
bool handOver(const nokto::ProcessPeers& peers, const std::string& display, const std::vector<std::string>& urls,
              std::optional<std::string>& refusal) {
    const std::string ownName = nokto::displayBusName(display);
    const auto sendAll = [&urls, &refusal](const std::string& name) {
        if (urls.empty())
            return nokto::SessionBusService::sendOpen(std::string(), 3.0, QDBusConnection::sessionBus(), name);
        for (const std::string& url : urls)
            if (!nokto::SessionBusService::sendOpen(url, 3.0, QDBusConnection::sessionBus(), name, &refusal))
                return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        if (nokto::SessionBusService::ownerPid(QDBusConnection::sessionBus(), ownName))
            return sendAll(ownName);
        if (const auto owner = nokto::SessionBusService::ownerPid(); owner && peers.isOnOurDisplay(*owner))
            return sendAll(std::string());
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        runFor(0.05);
    }
}

// The running copies on this display: holders of the instance lock or of the session bus name.
nokto::ProcessPeers peersOnDisplay(const nokto::XdgPaths& paths, const std::string& display) {
    const std::string bundle = nokto::ProductInfo::bundleIdentifier;
    return nokto::ProcessPeers(bundle, display, nokto::ProcessPeers::instanceLock(paths.caches(), bundle, display),
                               [] { return nokto::SessionBusService::ownerPid(); });
}

std::string joined(const std::vector<std::string>& urls) {
    std::string text;
    for (const std::string& url : urls)
        text += (text.empty() ? "" : " ") + url;
    return text;
}

// Whether another copy must take over: the gate with the real lock, /proc and the session bus. The running
// copy is asked to show itself, or to take this launch's automation URL.
bool anotherCopyTakesOver(const nokto::XdgPaths& paths, const std::string& display,
                          const std::vector<std::string>& arguments, const std::vector<std::string>& urls,
                          Handover& handover) {
    const std::string bundle = nokto::ProductInfo::bundleIdentifier;
    nokto::QtRunLoop clock;
    nokto::JsonFileDefaults defaults(paths, [](const std::string& line) { nokto::logLine(line); },
                                     nokto::JsonFileDefaults::UnreadableAtStart::leaveInPlace);
    const nokto::ProcessPeers peers = peersOnDisplay(paths, display);
    nokto::LinuxProgramCopies copies(peers);
    // A copy started by a move finishes the handoff before anything else.
    nokto::MovedCopyStart movedCopy(nokto::MovedCopyStart::Services{
        clock, runFor, copies, paths, bundle, [](const std::string& line) { nokto::logLine(line); }});
    nokto::StartupGate gate(nokto::StartupGate::Services{
        clock,
        defaults,
        paths.caches(),
        paths.home(),
        static_cast<std::int32_t>(getpid()),
        [&peers] { return peers.runningCopies(); },
        [&peers] { return peers.otherCopyPaths(); },
        [&](const std::string&) {
            handover.attempted = true;
            if (handOver(peers, display, urls, handover.refusal))
                handover.handedOver = true;
            else if (handover.refusal)
                nokto::logLine("the running copy refused the URL: " + *handover.refusal);
            else
                nokto::logLine("the running copy did not answer on the session bus");
        },
        runFor,
        [&movedCopy](const std::vector<std::string>& handoffArguments) -> std::optional<std::string> {
            if (const auto error = movedCopy.complete(handoffArguments))
                return error->description;
            return std::nullopt;
        },
        display,
        joined(urls),
    });
    return gate.shouldExit(bundle, paths.executable(), arguments);
}

// The helper beside this executable that runs the hops of the program's transfers. Without it no update check
// or download can run: the log says so at start, and each transfer then fails with "could not start".
std::string transferHelper() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        nokto::logLine("updater: this program's own place is unknown (" + error.message() + "); transfers cannot run");
        return {};
    }
    const std::string helper = nokto::ProgramLayout::transferHelperOf(self.string());
    if (::access(helper.c_str(), X_OK) != 0)
        nokto::logLine("updater: the transfer helper " + helper + " is missing or cannot run (" +
                       std::strerror(errno) + "); update checks and downloads will fail");
    return helper;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const std::optional<int> status = nokto::DesktopSettings::answerChildRead(arguments))
        return *status;
    const nokto::CommandLine commandLine(arguments);
    // The front answers these before it runs the program; this is for the program started by itself.
    if (const auto answer = commandLine.terminalAnswer(nokto::XdgPaths().config() + "/defaults.json",
                                                       nokto::XdgPaths().logs() + "/Umbrafold.log")) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    if (const auto problem = commandLine.unknownCommandProblem()) {
        std::fputs(problem->c_str(), stderr);
        return 1;
    }
    // Before any other thread starts: it takes SIGTERM and SIGINT for the whole process.
    nokto::UnblankWatchdog watchdog;

    // Automation URLs come as plain arguments ("nokto nokto://blackout", as the desktop entry passes them).
    const std::vector<std::string>& urls = commandLine.urls();

    if (const auto problem = displayProblem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    // Qt sends the windows' pictures to the X server over the connection, not through shared memory: before it
    // draws again into a shared picture it waits for the server to be done with it, a round trip and two more
    // wake-ups each time the settings window's countdown steps on. Qt reads the variable once, as it connects;
    // the programs started from here keep their own choice, as does a user who chose.
    const bool picturesOverConnection = !qEnvironmentVariableIsSet(picturesSharedMemoryOff);
    if (picturesOverConnection)
        qputenv(picturesSharedMemoryOff, "1");
    QApplication application(argc, argv);
    if (picturesOverConnection)
        qunsetenv(picturesSharedMemoryOff);
    application.setQuitOnLastWindowClosed(false);
    // Qt took the user's locale for the C library too; the log, the state files and every number parsed or
    // printed through it stay in the C locale ("1.04 s", never "1,04 s"). The views format their own texts.
    std::setlocale(LC_NUMERIC, "C");

    nokto::XdgPaths paths;
    nokto::LogFile::configure(paths.logs());

    const std::string display = std::getenv("DISPLAY");
    Handover handover;
    if (anotherCopyTakesOver(paths, display, arguments, urls, handover)) {
        if (handover.refusal) {
            std::fprintf(stderr, "nokto: %s\n", nokto::escapeLogMessage(*handover.refusal).c_str());
            return 1;
        }
        if (handover.attempted && !handover.handedOver) {
            std::fprintf(stderr, "nokto: another copy runs on display %s but did not answer on the session bus; %s\n",
                         display.c_str(), urls.empty() ? "it could not be asked to show itself" : "the URL was not handed over");
            return 1;
        }
        return 0;
    }

    nokto::LinuxDesktop desktop([](const std::string& line) { nokto::logLine(line); }, &watchdog.shownPanels());
    desktop.connection().setLogSink([](const std::string& line) { nokto::logLine(line); });
    if (!desktop.isConnected()) {
        nokto::logLine("x11: no display to run on");
        return 1;
    }

    desktop.useTransferHopProgram(transferHelper());
    nokto::TrayStatusItem tray;
    desktop.useStatusBarItem(tray);
    nokto::MessageBoxAlerts alerts(&desktop.panels());
    desktop.useButtonAlerts(alerts);
    const nokto::ProcessPeers peers = peersOnDisplay(paths, display);
    nokto::LinuxProgramCopies copies(peers);
    desktop.useProgramCopies(copies);
    nokto::QuickPanelWindowView quickPanelWindow;
    desktop.useQuickPanelWindow(quickPanelWindow);
    nokto::QtSettingsWindow settingsWindow(desktop.platform().screens);
    settingsWindow.readButtonLayoutOnFirstOpen([]() -> std::optional<nokto::WindowButtonLayout> {
        if (const auto layout =
                nokto::DesktopSettings::readSetTextInChild("org.gnome.desktop.wm.preferences", "button-layout"))
            return nokto::WindowButtonLayout::parse(*layout);
        return std::nullopt;
    });
    desktop.useSettingsWindowHost(settingsWindow);
    nokto::QtWindowPickerPanel windowPicker;
    desktop.useWindowPickerPanel(windowPicker);
    QtProcessHost host(paths);
    std::unique_ptr<nokto::Program> program = nokto::composeProgram(desktop.platform(), {.host = &host});
    nokto::Controller& controller = program->controller();
    if (nokto::StatusPopoverController* quickPanel = program->quickPanel())
        quickPanelWindow.bind(*quickPanel);

    // A command that URL automation must allow is refused while it is off, so that the launch says so.
    const nokto::HandoverGate handoverGate(desktop.platform().defaults, paths.config() + "/defaults.json");
    // A later copy hands its URL here, or an empty one to have this copy show itself. A URL that waited while
    // this thread was stuck comes after the watchdog's lift of the black meanwhile, and acts on what is there.
    nokto::SessionBusService busService([&controller, &watchdog](const std::string& url) {
        watchdog.reportPendingLift();
        if (url.empty())
            controller.applicationShouldHandleReopen();
        else
            controller.receiveAutomationURLs({url});
    });
    busService.setRefusal([&handoverGate](const std::string& url) { return handoverGate.refusal(url); });
    if (!busService.claim(display))
        nokto::logLine("session bus: the name is not ours; automation URLs of later copies will not arrive");

    // A black the watchdog took down is a wake like any other: the overlay, the status and the automatic
    // black-out follow it as they do after input.
    watchdog.attach([&controller] { controller.terminationRequested(); },
                    [&desktop, &controller](const std::string& why, double secondsAgo) {
                        nokto::logLine(why);
                        desktop.panels().forgetPanelsUnmappedElsewhere();
                        controller.blackTakenDownElsewhere("watchdog", secondsAgo);
                    });

    controller.receiveAutomationURLs(urls);
    program->launch();

    const int status = application.exec();
    quickPanelWindow.unbind();
    settingsWindow.destroyWindow();
    windowPicker.destroyWindow();
    // Lines still waiting for the log's lock get a last, short chance.
    nokto::LogFile::writePending(std::chrono::milliseconds(500));
    return status;
}
