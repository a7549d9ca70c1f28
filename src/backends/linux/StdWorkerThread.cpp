/*
 * Runs posted and timed work on a single thread and builds a steady frame tick on top of it. Work
 * goes through schedule() into a map ordered by due time and guarded by m_mutex; run() takes out
 * the earliest entry once it is due and calls it with the mutex released. A WorkerFrameSource has
 * no timer of its own: each refresh is a postAfter() that schedules the next. stop() drops the
 * work not yet begun, and run() then calls the last function, if given, before the thread ends.
 */
#include "backends/linux/StdWorkerThread.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Refreshes from the worker's own timed work: each is scheduled one period after the last one's due time,
// and one that fell behind moves on to the next period still ahead.
class WorkerFrameSource final : public FrameSource {
public:
    WorkerFrameSource(WorkerThread& thread, const Clock& clock, double rate)
        : m_thread(thread), m_clock(clock), m_rate(rate), m_state(std::make_shared<State>()) {}
    ~WorkerFrameSource() override { stop(); }

    void start(std::function<void(Seconds)> onFrame) override {
        stop();
        // A refresh still queued from an earlier start holds the old state, which stays stopped,
        // so a restart cannot leave two chains of refreshes running.
        m_state = std::make_shared<State>();
        m_state->running = true;
        m_state->onFrame = std::move(onFrame);
        m_state->due = m_clock.uptime() + period();
        reschedule(m_thread, m_clock, m_state, period());
    }
    void stop() override {
        m_state->running = false;
        m_state->onFrame = nullptr;
    }
    bool isRunning() const override { return m_state->running; }
    double framesPerSecond() const override { return m_rate; }

private:
    struct State {
        bool running = false;
        Seconds due = 0;
        std::function<void(Seconds)> onFrame;
    };

    Seconds period() const { return 1.0 / m_rate; }

    // The state is shared with the scheduled refresh, so a source released on its thread leaves no dangling
    // work behind: the refresh finds it stopped.
    static void reschedule(WorkerThread& thread, const Clock& clock, const std::shared_ptr<State>& state, Seconds p) {
        const Seconds delay = std::max(state->due - clock.uptime(), 0.0);
        thread.postAfter(delay, [&thread, &clock, state, p] {
            if (!state->running)
                return;
            const Seconds frameTime = state->due;
            const Seconds now = clock.uptime();
            state->due += p;
            // With a period of 10 ms, a refresh due at 100 ms but run at 125 ms moves to 110, then
            // by two periods to 130. The small addition keeps the result ahead when now falls
            // exactly on a period: at 120 it also gives 130.
            if (state->due <= now)
                state->due += p * std::ceil((now - state->due) / p + 1e-9);
            // Called through a copy, because the callback may call stop(), which clears the stored
            // function while it is still running.
            auto onFrame = state->onFrame;
            if (onFrame)
                onFrame(frameTime);
            if (state->running)
                reschedule(thread, clock, state, p);
        });
    }

    WorkerThread& m_thread;
    const Clock& m_clock;
    double m_rate;
    std::shared_ptr<State> m_state;
};

} // namespace

StdWorkerThread::StdWorkerThread(std::string label, const Clock& clock, double displayRate)
    : m_label(std::move(label)), m_clock(clock), m_displayRate(displayRate > 0 ? displayRate : 60.0),
      m_thread([this] { run(); }) {}

StdWorkerThread::~StdWorkerThread() {
    stop();
    m_thread.join();
}

void StdWorkerThread::schedule(Instant due, std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // The sequence number keeps keys unique, so work due at the same instant is kept and runs
        // in the order it was handed over.
        m_work.emplace(Key{due, m_nextSequence++}, std::move(work));
    }
    m_wake.notify_one();
}

void StdWorkerThread::post(std::function<void()> work) {
    schedule(std::chrono::steady_clock::now(), std::move(work));
}

void StdWorkerThread::postAfter(Seconds delay, std::function<void()> work) {
    const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(delay, 0.0)));
    schedule(std::chrono::steady_clock::now() + wait, std::move(work));
}

std::unique_ptr<FrameSource> StdWorkerThread::makeFrameSource(double maxFramesPerSecond) {
    // A display at 144 with a cap of 60 gives 60; a cap of zero or less means no cap.
    const double rate = maxFramesPerSecond > 0 ? std::min(m_displayRate, maxFramesPerSecond) : m_displayRate;
    return std::make_unique<WorkerFrameSource>(*this, m_clock, rate);
}

void StdWorkerThread::stop(std::function<void()> last) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
        m_work.clear();
        m_last = std::move(last);
    }
    m_wake.notify_one();
}

void StdWorkerThread::run() {
    // Linux takes at most 15 characters for a thread's name and refuses a longer one.
    pthread_setname_np(pthread_self(), m_label.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_work.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_work.begin();
        if (first->first.due > std::chrono::steady_clock::now()) {
            m_wake.wait_until(lock, first->first.due);
            continue;
        }
        std::function<void()> work = std::move(first->second);
        m_work.erase(first);
        // Released so that the work itself can post more or call stop() without deadlocking.
        lock.unlock();
        work();
        work = nullptr; // what the work held goes on this thread
        lock.lock();
    }
    std::function<void()> last = std::move(m_last);
    m_work.clear();
    lock.unlock();
    if (last)
        last();
}

} // namespace nokto
