#include "backends/linux/UnblankWatchdog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace nokto {

namespace {

// Longer than the main tick's longest sleep over a still black (two seconds), so that a loop turning for the
// tick never also wakes for its heartbeat, and within the watchdog's patience (`beatLate`) with the coarse
// timer's 5 % to spare.
constexpr std::chrono::milliseconds heartbeatInterval{2250};

using SteadyClock = std::chrono::steady_clock;

// A loop that turns often beats on every turn; the moment the watch wakes is moved on at most this often.
constexpr std::int64_t lateTimerMovedEveryNs = 500'000'000;

std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

void signalEvent(int eventDescriptor) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventDescriptor, &one, sizeof one);
}

void drain(int descriptor, std::size_t size) {
    char buffer[sizeof(signalfd_siginfo)];
    while (::read(descriptor, buffer, size) == static_cast<ssize_t>(size)) {
    }
}

// Standard error is written with one system call: the watchdog takes no lock the main thread may hold.
void tellStandardError(const char* line) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::char_traits<char>::length(line));
}

} // namespace

// The watching thread and what it shares with the main thread (atomics and event descriptors).
class UnblankWatchdog::Watcher {
public:
    explicit Watcher(const ShownPanelWindows& shown) : m_shown(shown) {
        sigset_t quitSignals;
        sigemptyset(&quitSignals);
        sigaddset(&quitSignals, SIGTERM);
        sigaddset(&quitSignals, SIGINT);
        // Blocked before any other thread starts, so every thread inherits the mask and only this thread's
        // descriptor receives them.
        pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
        m_signals = signalfd(-1, &quitSignals, SFD_CLOEXEC | SFD_NONBLOCK);
        m_quitRequests = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_lateTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        m_lastBeat.store(nowNanoseconds());
        connectToDisplay();
        m_thread = std::thread([this] { run(); });
    }

    ~Watcher() {
        signalEvent(m_stop);
        m_thread.join();
        if (m_x)
            xcb_disconnect(m_x);
        for (int descriptor : {m_signals, m_quitRequests, m_stop, m_wake, m_lateTimer})
            if (descriptor >= 0)
                ::close(descriptor);
    }

    // Main thread. While a panel is mapped, a beat also sets the moment the watch wakes should no later beat
    // come; setting it wakes no one, so a main thread that keeps beating never wakes the watch at all.
    void beat() {
        const std::int64_t now = nowNanoseconds();
        m_lastBeat.store(now, std::memory_order_relaxed);
        if (m_lateTimer < 0 || now - m_lateTimerMovedAt < lateTimerMovedEveryNs || m_shown.empty())
            return;
        m_lateTimerMovedAt = now;
        wakeWatchAt(now + std::chrono::nanoseconds(beatLate).count());
    }
    // A panel was mapped: the watch looks at the pointer from now on, while one stays mapped.
    void panelsShown() { signalEvent(m_wake); }
    int quitRequests() const { return m_quitRequests; }
    // How long the main thread had been stuck when the watchdog lifted the black; zero when it did not.
    std::chrono::milliseconds takeLift() { return std::chrono::milliseconds(m_liftedAfterMs.exchange(0)); }

private:
    void connectToDisplay() {
        xcb_connection_t* x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            return;
        }
        m_x = x;
        const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(m_x, &xcb_input_id);
        if (!xinput || !xinput->present)
            return;
        m_xinputOpcode = xinput->major_opcode;
        // Raw events reach a client without a grab only once it declares version 2.1 or later.
        free(xcb_input_xi_query_version_reply(m_x, xcb_input_xi_query_version(m_x, 2, 2), nullptr));
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                                      XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                                      XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        xcb_input_xi_select_events(m_x, root, 1, &mask.head);
        xcb_flush(m_x);
    }

    // Either thread. Every setting is for a moment at or before the last beat's lateness, so whichever of two
    // at once stands, the watch never wakes late; one set early only rings to be set again.
    void wakeWatchAt(std::int64_t nanoseconds) {
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        at.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        timerfd_settime(m_lateTimer, TFD_TIMER_ABSTIME, &at, nullptr);
    }

    void run() {
        while (true) {
            pollfd descriptors[5] = {{m_stop, POLLIN, 0},       {m_signals, POLLIN, 0}, {m_wake, POLLIN, 0},
                                     {m_lateTimer, POLLIN, 0}, {-1, POLLIN, 0}};
            if (m_x && !xcb_connection_has_error(m_x))
                descriptors[4].fd = xcb_get_file_descriptor(m_x);
            if (::poll(descriptors, 5, pollTimeout()) < 0 && errno != EINTR)
                return;
            if (descriptors[0].revents)
                return;
            if (descriptors[1].revents)
                quitRequested();
            if (descriptors[2].revents)
                panelsNowShown();
            if (descriptors[3].revents)
                lateTimerRang();
            if (descriptors[4].revents)
                readInput();
            watchPointer();
            if (m_quitDeadline && nowNanoseconds() >= *m_quitDeadline)
                forceExit();
        }
    }

    // The first panel was mapped: the timer is set from the last beat, which may be older than the last setting.
    void panelsNowShown() {
        drain(m_wake, sizeof(std::uint64_t));
        setLateTimerFromLastBeat();
    }

    // The timer rang: a beat is late, or the last one came after the timer was last moved on (the main thread
    // moves it at most every `lateTimerMovedEveryNs`); then it is set for that beat's lateness.
    void lateTimerRang() {
        drain(m_lateTimer, sizeof(std::uint64_t));
        setLateTimerFromLastBeat();
    }

    void setLateTimerFromLastBeat() {
        const std::int64_t lastBeat = m_lastBeat.load(std::memory_order_relaxed);
        const std::int64_t late = std::chrono::nanoseconds(beatLate).count();
        if (m_lateTimer >= 0 && !m_shown.empty() && nowNanoseconds() - lastBeat < late)
            wakeWatchAt(lastBeat + late + 1'000'000);
    }

    // While a panel is mapped and the last beat is late, the watch looks at the pointer every
    // `pointerCheckMs`; otherwise it sleeps until something comes, the timer that tells of a late beat
    // included. Without that timer it sleeps until the last beat would be late.
    int pollTimeout() const {
        std::int64_t timeout = -1;
        if (!m_shown.empty()) {
            const std::int64_t sinceBeatMs = (nowNanoseconds() - m_lastBeat.load(std::memory_order_relaxed)) / 1'000'000;
            if (sinceBeatMs >= beatLate.count())
                timeout = pointerCheckMs;
            else if (m_lateTimer < 0)
                timeout = beatLate.count() - sinceBeatMs + 1;
        }
        if (m_quitDeadline) {
            const std::int64_t left = (*m_quitDeadline - nowNanoseconds()) / 1'000'000;
            const std::int64_t untilQuit = std::clamp<std::int64_t>(left + 1, 0, 60'000);
            timeout = timeout < 0 ? untilQuit : std::min(timeout, untilQuit);
        }
        return static_cast<int>(timeout);
    }

    // A pointer that moved without any raw event is input too. Its place is taken once a beat is late and
    // compared with at every later look; a main thread that beats again drops it.
    void watchPointer() {
        const std::int64_t sinceBeat = nowNanoseconds() - m_lastBeat.load(std::memory_order_relaxed);
        if (m_shown.empty() || sinceBeat < std::chrono::nanoseconds(beatLate).count() || !m_x ||
            xcb_connection_has_error(m_x)) {
            m_pointerWhenLate.reset();
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_x, xcb_query_pointer(m_x, root), nullptr);
        if (!reply)
            return;
        const std::pair<int, int> at{reply->root_x, reply->root_y};
        free(reply);
        if (!m_pointerWhenLate) {
            m_pointerWhenLate = at;
            return;
        }
        if (*m_pointerWhenLate == at)
            return;
        m_pointerWhenLate = at;
        inputArrived();
    }

    void quitRequested() {
        drain(m_signals, sizeof(signalfd_siginfo));
        if (m_quitDeadline)
            return;
        m_quitDeadline = nowNanoseconds() + std::chrono::nanoseconds(quitGrace).count();
        signalEvent(m_quitRequests);
    }

    void readInput() {
        bool input = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
            input = input || isRawInput(*event);
            free(event);
        }
        if (input)
            inputArrived();
    }

    bool isRawInput(const xcb_generic_event_t& event) const {
        if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (!m_xinputOpcode || generic.extension != *m_xinputOpcode)
            return false;
        return generic.event_type == XCB_INPUT_RAW_MOTION || generic.event_type == XCB_INPUT_RAW_KEY_PRESS ||
               generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
    }

    void inputArrived() {
        const std::int64_t stuckFor = nowNanoseconds() - m_lastBeat.load(std::memory_order_relaxed);
        if (stuckFor < std::chrono::nanoseconds(stuckAfter).count() || m_shown.empty())
            return;
        takeDownPanels();
        std::int64_t expected = 0;
        m_liftedAfterMs.compare_exchange_strong(expected, std::max<std::int64_t>(1, stuckFor / 1'000'000));
    }

    void takeDownPanels() {
        if (!m_x)
            return;
        for (const std::uint32_t window : m_shown.windows())
            xcb_unmap_window(m_x, window);
        xcb_flush(m_x);
    }

    [[noreturn]] void forceExit() {
        takeDownPanels();
        if (m_x)
            free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); // the unmaps reached the server
        tellStandardError("nokto: the program did not end in time after the quit signal; it ends now\n");
        ::_exit(0);
    }

    // How often the pointer is looked at while a panel is mapped, and how late a beat must be before it is:
    // its first place is taken one look before the main thread counts as stuck, so the first look past
    // that already tells of a warp. Input before then never lifts the black, so nothing earlier is needed.
    static constexpr std::int64_t pointerCheckMs = 250;
    static constexpr std::chrono::milliseconds beatLate{stuckAfter.count() - pointerCheckMs};

    const ShownPanelWindows& m_shown;
    int m_signals = -1;
    int m_quitRequests = -1;
    int m_stop = -1;
    int m_wake = -1;
    int m_lateTimer = -1;
    std::int64_t m_lateTimerMovedAt = std::numeric_limits<std::int64_t>::min() / 2; // the main thread's own
    std::optional<std::pair<int, int>> m_pointerWhenLate; // the watching thread's own
    xcb_connection_t* m_x = nullptr;
    std::optional<std::uint8_t> m_xinputOpcode;
    std::optional<std::int64_t> m_quitDeadline; // the watching thread's own
    std::atomic<std::int64_t> m_lastBeat{0};
    std::atomic<std::int64_t> m_liftedAfterMs{0};
    std::thread m_thread;
};

UnblankWatchdog::UnblankWatchdog() : m_watcher(std::make_unique<Watcher>(m_shown)) {}

UnblankWatchdog::~UnblankWatchdog() {
    m_shown.setFirstShownHandler(nullptr);
    delete m_heartbeat.data();
    delete m_quitNotifier.data();
}

void UnblankWatchdog::attach(std::function<void()> onQuitRequested,
                             std::function<void(const std::string& why)> onLifted) {
    m_onQuitRequested = std::move(onQuitRequested);
    m_onLifted = std::move(onLifted);
    m_quitNotifier = new QSocketNotifier(m_watcher->quitRequests(), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_quitNotifier, &QSocketNotifier::activated, m_quitNotifier, [this] {
        drain(m_watcher->quitRequests(), sizeof(std::uint64_t));
        if (m_onQuitRequested)
            m_onQuitRequested();
    });
    // The heartbeat only matters while a panel is mapped: it beats from the moment the first one maps and
    // stops once none is left, so a program waiting with nothing shown is not woken for it.
    m_heartbeat = new QTimer(QCoreApplication::instance());
    m_heartbeat->setInterval(heartbeatInterval);
    QObject::connect(m_heartbeat, &QTimer::timeout, m_heartbeat, [this] {
        beat();
        if (m_shown.empty())
            m_heartbeat->stop();
    });
    m_shown.setFirstShownHandler([this] {
        beat();
        m_watcher->panelsShown();
        if (m_heartbeat && !m_heartbeat->isActive())
            m_heartbeat->start();
    });
    // Any turn of the event loop is a beat, and puts the timer's off again: while other work wakes the loop
    // more often than the heartbeat (the main tick over a still black, every other second), the heartbeat
    // costs no wake-up of its own.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, m_heartbeat, [this] {
            beat();
            if (m_heartbeat->isActive())
                m_heartbeat->start();
        });
    beat();
    if (!m_shown.empty())
        m_heartbeat->start();
}

void UnblankWatchdog::beat() {
    m_watcher->beat();
    reportLift();
}

void UnblankWatchdog::reportLift() {
    const std::chrono::milliseconds stuck = m_watcher->takeLift();
    if (stuck.count() == 0 || !m_onLifted)
        return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(stuck.count()) / 1000.0);
    m_onLifted("watchdog: the program did not answer for " + std::string(seconds) +
               " s while the black was up and input arrived, so the watchdog took the black down");
}

} // namespace nokto
