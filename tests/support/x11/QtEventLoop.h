#pragma once

// Qt's event loop for tests of the real desktop's backends, which deliver through it.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace nokto::test {

// Creates the process's Qt application object once, for tests that need Qt's event loop.
inline void ensureQtApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nokto_x11_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: it must outlive every Qt object of every test, down to the bus connections.
    new QCoreApplication(argc, argv);
}

// Runs Qt's event loop until `done` holds, giving up after `limitMs`; answers `done()`. Real processes and
// the bus answer in their own time, so this waits on events rather than on a fixed delay.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Runs what is already queued, without waiting for anything new.
inline void drainEvents() {
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace nokto::test
