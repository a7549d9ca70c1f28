// The program's entry: runs the start-up gate, then creates the real desktop and the controller, launches it
// and runs the event loop until quit. SIGTERM and SIGINT are read by the unblank watchdog, which asks the main
// loop to quit, so quitting runs the controller's clean-up and the program leaves with status 0; the watchdog
// ends the process itself when the main thread is stuck.
#include "app/Composition.h"
#include "app/Controller.h"
#include "app/ProgramHost.h"
#include "common/Log.h"
#include "common/ProductInfo.h"
#include "app/StartupGate.h"
#include "backends/linux/JsonFileDefaults.h"
#include "backends/linux/LinuxDesktop.h"
#include "backends/linux/ProcessPeers.h"
#include "backends/linux/QtRunLoop.h"
#include "backends/linux/SessionBusService.h"
#include "backends/linux/UnblankWatchdog.h"
#include "backends/linux/XPanels.h"
#include "backends/linux/XConnection.h"
#include "backends/linux/XdgPaths.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The process the program runs in: quitting ends Qt's event loop, and the install folder is the
// executable's.
class QtProcessHost final : public nokto::ProgramHost {
public:
    explicit QtProcessHost(const nokto::XdgPaths& paths) : m_paths(paths) {}
    void exitProcess(int status) override { QCoreApplication::exit(status); }
    std::optional<std::string> installFolder() override {
        return std::filesystem::path(m_paths.executable()).parent_path().string();
    }

private:
    const nokto::XdgPaths& m_paths;
};

// Runs the event loop for a slice without blocking the thread.
void runFor(nokto::Seconds seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether another copy must take over: the gate with the real lock file, /proc and the session bus. The
// running copy is asked to show itself, or to take this launch's automation URL.
bool anotherCopyTakesOver(const nokto::XdgPaths& paths, const std::vector<std::string>& arguments,
                          const std::string& handedURL) {
    nokto::QtRunLoop clock;
    nokto::JsonFileDefaults defaults(paths);
    nokto::ProcessPeers peers(paths.executable(), nokto::ProductInfo::bundleIdentifier);
    nokto::StartupGate gate(nokto::StartupGate::Services{
        clock,
        defaults,
        paths.caches(),
        paths.home(),
        static_cast<std::int32_t>(getpid()),
        [&peers] { return peers.runningCopies(); },
        [&peers] { return peers.otherCopyPaths(); },
        [&handedURL](const std::string&) {
            if (!nokto::SessionBusService::sendOpen(handedURL, 3.0))
                nokto::logLine("the running copy did not answer on the session bus");
        },
        runFor,
        {},
    });
    return gate.shouldExit(std::string(nokto::ProductInfo::bundleIdentifier), paths.executable(), arguments);
}

} // namespace

int main(int argc, char** argv) {
    // Before any other thread starts: it takes SIGTERM and SIGINT for the whole process.
    nokto::UnblankWatchdog watchdog;

    const std::vector<std::string> arguments(argv, argv + argc);
    // Automation URLs come as plain arguments ("nokto nokto://blackout", as the desktop entry passes them).
    std::vector<std::string> urls;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i].rfind("-", 0) != 0)
            urls.push_back(arguments[i]);

    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    nokto::XdgPaths paths;
    nokto::LogFile::configure(paths.logs());

    if (anotherCopyTakesOver(paths, arguments, urls.empty() ? std::string() : urls.front()))
        return 0;

    nokto::LinuxDesktop desktop(&watchdog.shownPanels());
    desktop.connection().setLogSink([](const std::string& line) { nokto::logLine(line); });
    if (!desktop.isConnected()) {
        nokto::logLine("x11: no display to run on");
        return 1;
    }

    QtProcessHost host(paths);
    std::unique_ptr<nokto::Program> program = nokto::composeProgram(desktop.platform(), {.host = &host});
    nokto::Controller& controller = program->controller();

    // A later copy hands its URL here, or an empty one to have this copy show itself.
    nokto::SessionBusService busService([&controller](const std::string& url) {
        if (url.empty())
            controller.applicationShouldHandleReopen();
        else
            controller.receiveAutomationURLs({url});
    });
    if (!busService.claim())
        nokto::logLine("session bus: the name is not ours; automation URLs of later copies will not arrive");

    watchdog.attach([&controller] { controller.terminationRequested(); },
                    [&desktop](const std::string& why) {
                        nokto::logLine(why);
                        desktop.panels().forgetPanelsUnmappedElsewhere();
                    });

    controller.receiveAutomationURLs(urls);
    program->launch();

    return application.exec();
}
