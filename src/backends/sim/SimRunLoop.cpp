/*
 * Runs scheduled work from one map ordered by due time and then by sequence number, so items due
 * at the same instant run in the order they were scheduled. Timers, queues and frame sources hold
 * no threads; they all end up as items in that map. Whoever drives the loop calls an advancing
 * method, which takes items out one by one through runOneDue(), and that moves the clock to each
 * item's due time before running it. Timers keep a reference to the loop and a shared flag that
 * tells them whether it still exists.
 */
#include "backends/sim/SimRunLoop.h"

#include "backends/sim/SimWorkerThread.h"

#include <cmath>
#include <string>

namespace nokto {

// A timer of the virtual run loop; a repeating one schedules its next firing before it runs its handler.
class SimTimer final : public Timer {
public:
    // The first firing is scheduled right here, one interval from now; a negative interval counts
    // as 0.
    SimTimer(SimRunLoop& loop, Seconds interval, TimerRepeat repeat, std::function<void()> onFire)
        : m_loop(loop), m_alive(loop.m_alive), m_interval(std::fmax(interval, 0.0)), m_repeat(repeat),
          m_onFire(std::move(onFire)), m_state(std::make_shared<State>()) {
        m_state->valid = true;
        scheduleNext();
    }
    ~SimTimer() override { invalidate(); }

    void invalidate() override {
        if (!m_state->valid)
            return;
        m_state->valid = false;
        // A timer may outlive its loop, so the flag is checked before the loop is touched.
        // Sequence 0 means that no firing is pending; real numbers start at 1.
        if (*m_alive && m_state->sequence != 0)
            m_loop.cancel(m_state->sequence);
        m_state->sequence = 0;
    }
    bool isValid() const override { return m_state->valid; }

private:
    struct State {
        bool valid = false;
        std::uint64_t sequence = 0;
    };

    void scheduleNext() {
        // The item holds its own share of the state, so it can check validity before it uses
        // anything of the timer itself.
        std::shared_ptr<State> state = m_state;
        m_state->sequence = m_loop.schedule(m_loop.uptime() + m_interval, [this, state] {
            state->sequence = 0;
            if (!state->valid)
                return;
            // The next firing is queued before the handler runs, so a handler that invalidates the
            // timer cancels it too. It is timed from the clock now, not from the missed due time:
            // a 1 s timer due at 1001 that runs at 1005 fires next at 1006, with no burst to catch
            // up.
            if (m_repeat == TimerRepeat::repeating)
                scheduleNext();
            else
                state->valid = false;
            // By now a one-shot timer is already invalid, so its handler sees isValid() as false.
            m_onFire();
        });
    }

    SimRunLoop& m_loop;
    std::shared_ptr<bool> m_alive;
    Seconds m_interval;
    TimerRepeat m_repeat;
    std::function<void()> m_onFire;
    std::shared_ptr<State> m_state;
};

namespace {

// Background work of the simulated desktop runs on the virtual run loop, in order, as soon as it is idle.
class SimTaskQueue final : public TaskQueue {
public:
    SimTaskQueue(SimRunLoop& loop, std::string label) : m_loop(loop), m_label(std::move(label)) {}
    const std::string& label() const override { return m_label; }
    void async(std::function<void()> work) override { m_loop.post(std::move(work)); }
    std::unique_ptr<Timer> makeTimer(Seconds interval, TimerRepeat repeat, Seconds tolerance,
                                     std::function<void()> onFire) override {
        return m_loop.makeTimer(interval, repeat, tolerance, std::move(onFire));
    }

private:
    SimRunLoop& m_loop;
    std::string m_label;
};

class SimFrameSource final : public FrameSource {
public:
    SimFrameSource(SimRunLoop& loop, double fps) : m_loop(loop), m_fps(fps > 0 ? fps : 60.0) {}
    void start(std::function<void(Seconds)> onFrame) override {
        m_onFrame = std::move(onFrame);
        // Assigning over an earlier timer destroys it, which cancels its pending firing, so a
        // second start() does not double the frames.
        m_timer = m_loop.makeTimer(1.0 / m_fps, TimerRepeat::repeating, 0, [this] {
            if (m_onFrame)
                m_onFrame(m_loop.uptime());
        });
    }
    void stop() override {
        m_timer.reset();
    }
    bool isRunning() const override { return m_timer && m_timer->isValid(); }
    double framesPerSecond() const override { return m_fps; }

private:
    SimRunLoop& m_loop;
    double m_fps;
    std::function<void(Seconds)> m_onFrame;
    std::unique_ptr<Timer> m_timer;
};

} // namespace

SimRunLoop::SimRunLoop(Seconds startUptime, WallTime startWall)
    : m_uptime(startUptime), m_wallOffset(startWall - startUptime), m_alive(std::make_shared<bool>(true)) {}

// Runs before the members are destroyed, so timers owned by items still in the map no longer call
// cancel() on it.
SimRunLoop::~SimRunLoop() { *m_alive = false; }

std::uint64_t SimRunLoop::schedule(Seconds due, Item item) {
    const std::uint64_t sequence = m_nextSequence++;
    m_items.emplace(Key{due, sequence}, std::move(item));
    // The map of items can only be searched with the due time as well; this second map supplies it
    // to cancel(). Both must change together.
    m_dueBySequence.emplace(sequence, due);
    return sequence;
}

void SimRunLoop::cancel(std::uint64_t sequence) {
    auto it = m_dueBySequence.find(sequence);
    if (it == m_dueBySequence.end())
        return;
    m_items.erase(Key{it->second, sequence});
    m_dueBySequence.erase(it);
}

// Work posted now runs after everything already due, since it gets the latest sequence number.
void SimRunLoop::post(std::function<void()> work) { schedule(m_uptime, std::move(work)); }

void SimRunLoop::postAfter(Seconds delay, std::function<void()> work) {
    schedule(m_uptime + std::fmax(delay, 0.0), std::move(work));
}

std::unique_ptr<Timer> SimRunLoop::makeTimer(Seconds interval, TimerRepeat repeat, Seconds /*tolerance*/,
                                             std::function<void()> onFire) {
    return std::make_unique<SimTimer>(*this, interval, repeat, std::move(onFire));
}

std::unique_ptr<WorkerThread> SimRunLoop::makeWorkerThread(const std::string& label) {
    return std::make_unique<SimWorkerThread>(*this, label);
}

std::unique_ptr<TaskQueue> SimRunLoop::makeQueue(const std::string& label) {
    return std::make_unique<SimTaskQueue>(*this, label);
}

std::unique_ptr<FrameSource> SimRunLoop::makeFrameSource(double maxFramesPerSecond) {
    return std::make_unique<SimFrameSource>(*this, maxFramesPerSecond);
}

bool SimRunLoop::runOneDue(Seconds limit) {
    if (m_items.empty())
        return false;
    auto it = m_items.begin();
    if (it->first.due > limit)
        return false;
    // The item is moved out and erased before it runs, so it can schedule or cancel others freely,
    // and cancelling its own number finds nothing.
    Item item = std::move(it->second);
    m_dueBySequence.erase(it->first.sequence);
    // An overdue item, left behind by block(), runs at the current time instead of turning the
    // clock back.
    if (it->first.due > m_uptime)
        m_uptime = it->first.due;
    // Several items at one instant count as one wake-up.
    if (m_uptime != m_lastWakeUp) {
        ++m_wakeUps;
        m_lastWakeUp = m_uptime;
    }
    m_items.erase(it);
    item();
    return true;
}

void SimRunLoop::advanceBy(Seconds delay) {
    const Seconds target = m_uptime + std::fmax(delay, 0.0);
    // Items that running items add are picked up too, if they fall due by the target.
    while (runOneDue(target)) {
    }
    m_uptime = target;
}

void SimRunLoop::runUntilIdle() {
    // The limit is read again each round, so time spent in block() by an item brings in what fell
    // due meanwhile.
    while (runOneDue(m_uptime)) {
    }
}

bool SimRunLoop::runNext() {
    if (m_items.empty())
        return false;
    return runOneDue(m_items.begin()->first.due);
}

} // namespace nokto
