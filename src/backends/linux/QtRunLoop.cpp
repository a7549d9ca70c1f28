#include "backends/linux/QtRunLoop.h"

#include "backends/linux/StdWorkerThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <time.h>
#include <unordered_map>
#include <vector>

namespace nokto {

namespace {

int milliseconds(Seconds s) {
    if (!(s > 0))
        return 0;
    return int(std::min(std::ceil(s * 1000.0), 2147483647.0));
}

} // namespace

// The main loop's timers, all on this one object: starting or ending one makes and deletes no object and
// posts nothing to the loop, so a timer set again on every wake-up costs only its registration.
class QtTimerHost final : public QObject {
public:
    // What a handle and the host share; `id` is zero once the timer ended.
    struct Entry {
        int id = 0;
        bool once = false;
        std::shared_ptr<const std::function<void()>> onFire;
    };

    std::shared_ptr<Entry> start(int ms, Qt::TimerType type, TimerRepeat repeat, std::function<void()> onFire) {
        auto entry = std::make_shared<Entry>();
        entry->once = repeat == TimerRepeat::once;
        entry->onFire = std::make_shared<const std::function<void()>>(std::move(onFire));
        entry->id = startTimer(std::chrono::milliseconds(ms), type);
        if (entry->id != 0)
            m_entries.emplace(entry->id, entry);
        return entry;
    }

    void stop(Entry& entry) {
        if (entry.id == 0)
            return;
        killTimer(entry.id);
        m_entries.erase(entry.id);
        entry.id = 0;
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const auto it = m_entries.find(event->timerId());
        if (it == m_entries.end())
            return;
        // Held for the call: the callback may end this timer or destroy its handle.
        const std::shared_ptr<Entry> entry = it->second;
        const std::shared_ptr<const std::function<void()>> onFire = entry->onFire;
        if (entry->once)
            stop(*entry);
        (*onFire)();
    }

private:
    std::unordered_map<int, std::shared_ptr<Entry>> m_entries;
};

namespace {

// A timer of the main loop behind the platform's timer handle. A handle may be destroyed from inside its own
// callback.
class QtTimer final : public Timer {
public:
    QtTimer(QtTimerHost& host, Seconds interval, TimerRepeat repeat, Seconds tolerance, std::function<void()> onFire)
        : m_host(&host) {
        // A tolerance of a tenth of the interval lets Qt coalesce wake-ups; coarse timers may fire up to
        // 5 % early, so the interval is stretched by that much to never fire before it is due.
        const bool coarse = tolerance >= interval * 0.1 && interval >= 0.02;
        m_entry = host.start(coarse ? milliseconds(interval * 1.05) : milliseconds(interval),
                             coarse ? Qt::CoarseTimer : Qt::PreciseTimer, repeat, std::move(onFire));
    }
    ~QtTimer() override { invalidate(); }

    void invalidate() override {
        if (m_host)
            m_host->stop(*m_entry);
        m_entry->id = 0;
    }
    bool isValid() const override { return m_host && m_entry->id != 0; }

private:
    QPointer<QtTimerHost> m_host;
    std::shared_ptr<QtTimerHost::Entry> m_entry;
};

// A serial queue on one worker thread, with timers of its own that fire between its items. Work still queued
// when the queue is destroyed is dropped; the item running finishes first. The thread starts with the first
// item or timer: many queues are made at start for work that may never come, and a thread costs its start
// and its stack for nothing then.
class ThreadTaskQueue final : public TaskQueue {
public:
    explicit ThreadTaskQueue(std::string label) : m_label(std::move(label)) {}
    ~ThreadTaskQueue() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_work.clear();
            m_timers.clear();
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }
    const std::string& label() const override { return m_label; }
    void async(std::function<void()> work) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_work.push_back(std::move(work));
            startWorker();
        }
        m_wake.notify_one();
    }
    std::unique_ptr<Timer> makeTimer(Seconds interval, TimerRepeat repeat, Seconds /*tolerance*/,
                                     std::function<void()> onFire) override {
        auto handle = std::make_unique<QueueTimerHandle>();
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return handle;
            const auto every = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(std::max(interval, 0.0)));
            m_timers.push_back(QueueTimer{handle->valid, every, std::chrono::steady_clock::now() + every, repeat,
                                          std::make_shared<const std::function<void()>>(std::move(onFire))});
            startWorker();
        }
        m_wake.notify_one();
        return handle;
    }

private:
    // The handle only marks the timer stopped; the worker drops it when it next looks.
    struct QueueTimerHandle final : Timer {
        std::shared_ptr<std::atomic<bool>> valid = std::make_shared<std::atomic<bool>>(true);
        ~QueueTimerHandle() override { invalidate(); }
        void invalidate() override { valid->store(false); }
        bool isValid() const override { return valid->load(); }
    };
    struct QueueTimer {
        std::shared_ptr<std::atomic<bool>> valid;
        std::chrono::steady_clock::duration interval;
        std::chrono::steady_clock::time_point due;
        TimerRepeat repeat;
        std::shared_ptr<const std::function<void()>> onFire;
    };

    // Called with the lock held.
    void startWorker() {
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }

    void run() {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(m_mutex);
                if (!waitForNext(lock, next))
                    return;
            }
            next();
        }
    }

    // Waits for the next queued item or due timer and hands it out; false once the queue stops.
    bool waitForNext(std::unique_lock<std::mutex>& lock, std::function<void()>& next) {
        for (;;) {
            if (m_stopping)
                return false;
            if (!m_work.empty()) {
                next = std::move(m_work.front());
                m_work.pop_front();
                return true;
            }
            std::erase_if(m_timers, [](const QueueTimer& t) { return !t.valid->load(); });
            if (m_timers.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto soonest = std::min_element(m_timers.begin(), m_timers.end(),
                                            [](const QueueTimer& a, const QueueTimer& b) { return a.due < b.due; });
            const auto now = std::chrono::steady_clock::now();
            if (now < soonest->due) {
                m_wake.wait_until(lock, soonest->due);
                continue;
            }
            next = firing(*soonest, now);
            if (soonest->repeat == TimerRepeat::once)
                m_timers.erase(soonest);
            return true;
        }
    }

    // The call of a due timer; a repeating one is due again an interval later (missed firings are not made up).
    static std::function<void()> firing(QueueTimer& timer, std::chrono::steady_clock::time_point now) {
        timer.due = std::max(timer.due + timer.interval, now);
        return [valid = timer.valid, onFire = timer.onFire, once = timer.repeat == TimerRepeat::once] {
            if (!valid->load())
                return;
            if (once)
                valid->store(false);
            (*onFire)();
        };
    }

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    std::vector<QueueTimer> m_timers;
    bool m_stopping = false;
    std::thread m_worker;
};

// Frames from a precise timer at the display's rate, capped at the rate asked for.
class TimerFrameSource final : public FrameSource {
public:
    TimerFrameSource(QObject* context, const Clock& clock, double framesPerSecond)
        : m_timer(new QTimer(context)), m_clock(clock), m_rate(framesPerSecond) {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(std::max(1, int(std::lround(1000.0 / m_rate))));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
            auto onFrame = m_onFrame;
            if (onFrame)
                onFrame(m_clock.uptime());
        });
    }
    ~TimerFrameSource() override {
        m_timer->stop();
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        m_timer->deleteLater();
    }
    void start(std::function<void(Seconds)> onFrame) override {
        m_onFrame = std::move(onFrame);
        m_timer->start();
    }
    void stop() override {
        m_timer->stop();
        m_onFrame = nullptr;
    }
    bool isRunning() const override { return m_timer->isActive(); }
    double framesPerSecond() const override { return m_rate; }

private:
    QTimer* m_timer;
    const Clock& m_clock;
    double m_rate;
    std::function<void(Seconds)> m_onFrame;
};

} // namespace

QtRunLoop::QtRunLoop()
    : m_context(std::make_unique<QObject>()), m_timers(std::make_unique<QtTimerHost>()),
      m_mainThread(std::this_thread::get_id()) {}

QtRunLoop::~QtRunLoop() = default;

Seconds QtRunLoop::uptime() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

WallTime QtRunLoop::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void QtRunLoop::post(std::function<void()> work) {
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

void QtRunLoop::postAfter(Seconds delay, std::function<void()> work) {
    if (!isMainThread()) {
        post([this, delay, work = std::move(work)]() mutable { postAfter(delay, std::move(work)); });
        return;
    }
    QTimer::singleShot(milliseconds(delay), Qt::PreciseTimer, m_context.get(), std::move(work));
}

std::unique_ptr<Timer> QtRunLoop::makeTimer(Seconds interval, TimerRepeat repeat, Seconds tolerance,
                                            std::function<void()> onFire) {
    return std::make_unique<QtTimer>(*m_timers, interval, repeat, tolerance, std::move(onFire));
}

std::unique_ptr<TaskQueue> QtRunLoop::makeQueue(const std::string& label) {
    return std::make_unique<ThreadTaskQueue>(label);
}

std::unique_ptr<FrameSource> QtRunLoop::makeFrameSource(double maxFramesPerSecond) {
    double rate = m_displayRate > 0 ? m_displayRate : 60.0;
    if (maxFramesPerSecond > 0)
        rate = std::min(rate, maxFramesPerSecond);
    return std::make_unique<TimerFrameSource>(m_context.get(), *this, rate);
}

std::unique_ptr<WorkerThread> QtRunLoop::makeWorkerThread(const std::string& label) {
    return std::make_unique<StdWorkerThread>(label, *this, m_displayRate);
}

bool QtRunLoop::isMainThread() const { return std::this_thread::get_id() == m_mainThread; }

} // namespace nokto
