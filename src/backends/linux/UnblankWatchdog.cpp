#include "backends/linux/UnblankWatchdog.h"

#include "backends/linux/XIdleAlarm.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <xcb/sync.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

using SteadyClock = std::chrono::steady_clock;

// An answer this recent before input means the main thread is handling input anyway: it is not asked.
constexpr std::int64_t recentBeatNs = 100'000'000;

// The server's idle time tells of input after a pause this long, raw events or not. Input that goes on
// without such a pause raises no further notice, but by then a question stands already or the main thread
// was seen turning its loop.
constexpr std::uint32_t idlePauseMs = 250;

using RootPlace = std::pair<int, int>;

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

// Watches one of the watch's event descriptors on the main loop: each time it is signalled, drains it and
// runs `then`. Owned by the application object.
QSocketNotifier* drainingNotifier(int eventDescriptor, std::function<void()> then) {
    auto* notifier =
        new QSocketNotifier(eventDescriptor, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [eventDescriptor, then = std::move(then)] {
                         drain(eventDescriptor, sizeof(std::uint64_t));
                         then();
                     });
    return notifier;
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
        m_questions = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_answerDue = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        m_lastBeat.store(nowNanoseconds());
        connectToDisplay();
        m_thread = std::thread([this] { run(); });
    }

    ~Watcher() {
        signalEvent(m_stop);
        m_thread.join();
        if (m_x)
            xcb_disconnect(m_x);
        for (int descriptor : {m_signals, m_quitRequests, m_questions, m_stop, m_wake, m_answerDue})
            if (descriptor >= 0)
                ::close(descriptor);
    }

    // Main thread. A beat costs a store and wakes no one; it answers any question asked before it.
    void beat() { m_lastBeat.store(nowNanoseconds(), std::memory_order_relaxed); }
    // Main thread: a panel was mapped, so the end of a pause in input matters from now on.
    void panelsShown() { signalEvent(m_wake); }
    int quitRequests() const { return m_quitRequests; }
    // Readable on the main thread while a question waits for its beat.
    int questions() const { return m_questions; }
    // How long the question had gone unanswered when the watchdog lifted the black, and when it did (zero
    // without a lift since the last take).
    struct Lift {
        std::chrono::milliseconds unanswered{0};
        std::int64_t atNanoseconds = 0;
    };
    Lift takeLift() {
        const std::int64_t unansweredMs = m_liftedAfterMs.exchange(0);
        return {std::chrono::milliseconds(unansweredMs), unansweredMs ? m_liftedAt.load() : 0};
    }

private:
    void connectToDisplay() {
        xcb_connection_t* x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            return;
        }
        m_x = x;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(m_x, &xcb_input_id);
        if (xinput && xinput->present) {
            m_xinputOpcode = xinput->major_opcode;
            // Raw events reach a client without a grab only once it declares version 2.1 or later.
            free(xcb_input_xi_query_version_reply(m_x, xcb_input_xi_query_version(m_x, 2, 2), nullptr));
            struct {
                xcb_input_event_mask_t head;
                std::uint32_t mask;
            } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                   XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                       XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
            xcb_input_xi_select_events(m_x, root, 1, &mask.head);
        }
        watchIdleTime();
        xcb_flush(m_x);
    }

    // A warp or an absolute move brings no raw event, nor any motion at the root while the pointer is over
    // our panels, which take motion themselves; it does end the server's idle time. So does a player keeping
    // the screen on, which is why a notice counts only when the pointer stands elsewhere than before. Notices
    // are sent only while a panel is mapped.
    void watchIdleTime() {
        if (const std::optional<IdleTimeAlarm> alarm = makeIdleTimeAlarm(m_x, idlePauseMs, false))
            m_idleAlarm = *alarm;
    }

    void hearIdleTime(bool hear) {
        if (!m_idleAlarm.id || hear == m_hearingIdleTime)
            return;
        m_hearingIdleTime = hear;
        const std::uint32_t events = hear ? 1 : 0;
        xcb_sync_change_alarm(m_x, m_idleAlarm.id, XCB_SYNC_CA_EVENTS, &events);
        xcb_flush(m_x);
    }

    void run() {
        while (true) {
            pollfd descriptors[5] = {{m_stop, POLLIN, 0},      {m_signals, POLLIN, 0}, {m_wake, POLLIN, 0},
                                     {m_answerDue, POLLIN, 0}, {-1, POLLIN, 0}};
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
            if (descriptors[3].revents) {
                drain(m_answerDue, sizeof(std::uint64_t));
                answerDue();
            }
            if (descriptors[4].revents)
                readInput();
            if (m_quitDeadline && nowNanoseconds() >= *m_quitDeadline)
                forceExit();
        }
    }

    void panelsNowShown() {
        drain(m_wake, sizeof(std::uint64_t));
        if (!m_idleAlarm.id)
            return;
        m_pointer = pointerPlace();
        m_pointerMovedUnseen = false;
        hearIdleTime(true);
    }

    std::optional<RootPlace> pointerPlace() const {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(m_x, xcb_query_pointer(m_x, root), nullptr);
        if (!reply)
            return std::nullopt;
        const RootPlace at{reply->root_x, reply->root_y};
        free(reply);
        return at;
    }

    // Nothing but a quit under way wakes the watch on its own.
    int pollTimeout() const {
        if (!m_quitDeadline)
            return -1;
        const std::int64_t left = (*m_quitDeadline - nowNanoseconds()) / 1'000'000;
        return static_cast<int>(std::clamp<std::int64_t>(left + 1, 0, 60'000));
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
        bool idleEnded = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
            if (m_idleAlarm.id && m_idleAlarm.isNotice(*event))
                idleEnded = true;
            else if (const std::optional<std::uint16_t> raw = rawEventType(*event)) {
                input = input || *raw == XCB_INPUT_RAW_MOTION || *raw == XCB_INPUT_RAW_KEY_PRESS ||
                        *raw == XCB_INPUT_RAW_BUTTON_PRESS;
                // Raw motion says nothing of where the pointer went: the next notice counts without looking.
                m_pointerMovedUnseen = m_pointerMovedUnseen || *raw == XCB_INPUT_RAW_MOTION;
            }
            free(event);
        }
        if (m_shown.empty()) {
            if (input || idleEnded)
                hearIdleTime(false);
            return;
        }
        if (idleEnded)
            input = pointerMoved() || input;
        if (input)
            inputArrived();
    }

    std::optional<std::uint16_t> rawEventType(const xcb_generic_event_t& event) const {
        if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
            return std::nullopt;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (!m_xinputOpcode || generic.extension != *m_xinputOpcode)
            return std::nullopt;
        return generic.event_type;
    }

    // Whether the pointer stands elsewhere than at the last look (or may, after raw motion); the place seen
    // now is the next look's to compare with.
    bool pointerMoved() {
        const std::optional<RootPlace> at = pointerPlace();
        const bool moved = m_pointerMovedUnseen || !at || !m_pointer || *at != *m_pointer;
        m_pointer = at;
        m_pointerMovedUnseen = false;
        return moved;
    }

    bool answered() const { return m_askedAt && m_lastBeat.load(std::memory_order_relaxed) >= *m_askedAt; }

    // While a panel is mapped.
    void inputArrived() {
        const std::int64_t now = nowNanoseconds();
        if (answered())
            m_askedAt.reset();
        if (m_askedAt) {
            if (now - *m_askedAt >= std::chrono::nanoseconds(stuckAfter).count())
                lift(now - *m_askedAt);
            return;
        }
        if (now - m_lastBeat.load(std::memory_order_relaxed) < recentBeatNs)
            return;
        // Taken before the main thread can see the question, so that its answer comes at or after it.
        m_askedAt = now;
        const std::int64_t due = now + std::chrono::nanoseconds(stuckAfter).count();
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(due / 1'000'000'000);
        at.it_value.tv_nsec = static_cast<long>(due % 1'000'000'000);
        timerfd_settime(m_answerDue, TFD_TIMER_ABSTIME, &at, nullptr);
        signalEvent(m_questions);
    }

    // The question's time is up: unanswered, the black goes without waiting for more input.
    void answerDue() {
        if (!m_askedAt || answered()) {
            m_askedAt.reset();
            return;
        }
        if (!m_shown.empty())
            lift(nowNanoseconds() - *m_askedAt);
    }

    // The question stays open: input until the main thread answers lifts again at once.
    void lift(std::int64_t unansweredFor) {
        takeDownPanels();
        std::int64_t expected = 0;
        const std::int64_t unansweredMs = std::max<std::int64_t>(1, unansweredFor / 1'000'000);
        // The time first, so that a main thread that takes the lift finds it.
        if (m_liftedAfterMs.load() == 0)
            m_liftedAt.store(nowNanoseconds());
        m_liftedAfterMs.compare_exchange_strong(expected, unansweredMs);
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

    const ShownPanelWindows& m_shown;
    int m_signals = -1;
    int m_quitRequests = -1;
    int m_questions = -1;
    int m_stop = -1;
    int m_wake = -1;
    int m_answerDue = -1;
    xcb_connection_t* m_x = nullptr;
    std::optional<std::uint8_t> m_xinputOpcode;
    IdleTimeAlarm m_idleAlarm; // id 0: none
    // The watching thread's own.
    bool m_hearingIdleTime = false;
    std::optional<RootPlace> m_pointer;
    bool m_pointerMovedUnseen = false;
    std::optional<std::int64_t> m_askedAt;
    std::optional<std::int64_t> m_quitDeadline;
    std::atomic<std::int64_t> m_lastBeat{0};
    std::atomic<std::int64_t> m_liftedAfterMs{0};
    std::atomic<std::int64_t> m_liftedAt{0};
    std::thread m_thread;
};

UnblankWatchdog::UnblankWatchdog() : m_watcher(std::make_unique<Watcher>(m_shown)) {}

UnblankWatchdog::~UnblankWatchdog() {
    m_shown.setFirstShownHandler(nullptr);
    delete m_questionNotifier.data();
    delete m_quitNotifier.data();
}

void UnblankWatchdog::attach(std::function<void()> onQuitRequested,
                             std::function<void(const std::string& why, double secondsAgo)> onLifted) {
    m_onQuitRequested = std::move(onQuitRequested);
    m_onLifted = std::move(onLifted);
    m_quitNotifier = drainingNotifier(m_watcher->quitRequests(), [this] {
        if (m_onQuitRequested)
            m_onQuitRequested();
    });
    // A loop that turns is not enough: a flood of calls keeps it turning while the input waits behind them.
    // The answer queues behind whatever the main thread has queued already, as the input's own handling does,
    // so it comes only once the main thread has got through to that input.
    m_questionNotifier = drainingNotifier(m_watcher->questions(), [this] {
        QMetaObject::invokeMethod(m_questionNotifier, [this] { beat(); }, Qt::QueuedConnection);
    });
    m_shown.setFirstShownHandler([this] {
        beat();
        m_watcher->panelsShown();
    });
    beat();
    if (!m_shown.empty())
        m_watcher->panelsShown();
}

void UnblankWatchdog::beat() {
    m_watcher->beat();
    reportLift();
}

void UnblankWatchdog::reportLift() {
    const Watcher::Lift lift = m_watcher->takeLift();
    const std::chrono::milliseconds stuck = lift.unanswered;
    if (stuck.count() == 0 || !m_onLifted)
        return;
    const double secondsAgo = static_cast<double>(nowNanoseconds() - lift.atNanoseconds) / 1e9;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(stuck.count()) / 1000.0);
    m_onLifted("watchdog: the program did not answer for " + std::string(seconds) +
               " s while the black was up and input arrived, so the watchdog took the black down",
               secondsAgo);
}

} // namespace nokto
