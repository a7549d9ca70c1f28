// The program's entry: creates the real desktop and runs its event loop until quit. SIGTERM and SIGINT end
// the loop, so the program leaves through its normal clean-up with status 0.
#include "app/Log.h"
#include "backends/linux/LinuxDesktop.h"
#include "backends/linux/XConnection.h"
#include "backends/linux/XdgPaths.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // Blocked before any thread starts, so every thread inherits the mask and the signals reach only the
    // descriptor read on the main thread.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
    const int signalDescriptor = signalfd(-1, &quitSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QSocketNotifier signalNotifier(signalDescriptor, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [signalDescriptor] {
        signalfd_siginfo info{};
        while (read(signalDescriptor, &info, sizeof info) == sizeof info) {
        }
        QCoreApplication::quit();
    });

    nokto::XdgPaths paths;
    nokto::LogFile::configure(paths.logs());

    nokto::LinuxDesktop desktop;
    desktop.connection().setLogSink([](const std::string& line) { nokto::logLine(line); });
    if (!desktop.isConnected()) {
        nokto::logLine("x11: no display to run on");
        return 1;
    }

    const int status = app.exec();
    close(signalDescriptor);
    return status;
}
