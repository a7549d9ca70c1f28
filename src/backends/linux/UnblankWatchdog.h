#pragma once

// A thread that keeps two promises even when the main thread is stuck: input lifts the black, and SIGTERM or
// SIGINT end the program.
//
// Construct it first thing in main, before any other thread starts: it blocks SIGTERM and SIGINT for the
// process and reads them itself. Once the event loop exists, `attach` it there.

#include "backends/linux/ShownPanelWindows.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace nokto {

// The watchdog has an X connection of its own and knows the ids of our mapped panels. It shares no lock with
// the main thread: the two exchange atomics and event descriptors only.
// - When input arrives while a panel is mapped (raw events, or the server's idle time ending with the pointer
//   moved: a warp or an absolute move brings no raw event), it asks the main thread to answer with a beat,
//   unless an answer came just before. The main thread answers behind the work it has queued, where the
//   input's own handling waits too: a loop kept turning by a flood of other work does not count as an
//   answer. A question left unanswered for `stuckAfter` makes it unmap our panels by itself; the main
//   thread, once back, hears why through `attach`'s `onLifted`. Nothing wakes either thread while no input
//   comes.
// - A first SIGTERM or SIGINT is handed to the main loop (`onQuitRequested`) to quit cleanly; when the
//   process still runs `quitGrace` later, it unmaps our panels and exits with status 0.
// It does nothing else.
class UnblankWatchdog {
public:
    // How long a question to the main thread may go unanswered before the black is lifted, and how long a
    // quit signal waits for the clean quit.
    static constexpr std::chrono::milliseconds stuckAfter{3000};
    static constexpr std::chrono::milliseconds quitGrace{5000};

    UnblankWatchdog();
    ~UnblankWatchdog();
    UnblankWatchdog(const UnblankWatchdog&) = delete;
    UnblankWatchdog& operator=(const UnblankWatchdog&) = delete;

    // The panels the watchdog takes down; the real desktop's panels keep it current.
    ShownPanelWindows& shownPanels() { return m_shown; }

    // Joins the main thread's event loop: answers the watchdog's questions there, asks it to quit on the
    // first signal, and tells it once it is back that the watchdog lifted the black while it was stuck (with
    // a line saying why), so that the program takes the black as gone.
    // `onLifted` also hears how many seconds ago the black went.
    void attach(std::function<void()> onQuitRequested,
                std::function<void(const std::string& why, double secondsAgo)> onLifted);
    // Tells `onLifted` now of a lift it has not heard of yet. Work that was queued while the main thread was
    // stuck (a URL handed over) calls it first, so that it acts on the black as it is, not as it was.
    void reportPendingLift() { reportLift(); }

private:
    class Watcher;

    void beat();
    void reportLift();

    ShownPanelWindows m_shown;
    std::unique_ptr<Watcher> m_watcher;
    // Owned by the application object, so they go with the event loop they belong to.
    QPointer<QSocketNotifier> m_questionNotifier;
    QPointer<QSocketNotifier> m_quitNotifier;
    std::function<void()> m_onQuitRequested;
    std::function<void(const std::string&, double)> m_onLifted;
};

} // namespace nokto
