#pragma once

#include "platform/Clock.h"
#include "platform/RunLoop.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace nokto {

// Virtual time for the simulated desktop: the clock moves only when a test advances it, and every timer,
// delayed step, background task and frame runs on the test's thread in time order.
class SimRunLoop final : public RunLoop, public Clock {
public:
    explicit SimRunLoop(Seconds startUptime = 1000.0, WallTime startWall = 1796083200.0 /* 2026-12-01 */);
    ~SimRunLoop() override;

    // Clock
    Seconds uptime() const override { return m_uptime; }
    WallTime now() const override { return m_uptime + m_wallOffset; }

    // Moves the wall clock alone, as when the user sets the system clock; uptime is unaffected.
    void setWallClock(WallTime wall) { m_wallOffset = wall - m_uptime; }

    // RunLoop
    void post(std::function<void()> work) override;
    void postAfter(Seconds delay, std::function<void()> work) override;
    std::unique_ptr<Timer> makeTimer(Seconds interval, TimerRepeat repeat, Seconds tolerance,
                                     std::function<void()> onFire) override;
    std::unique_ptr<TaskQueue> makeQueue(const std::string& label) override;
    std::unique_ptr<FrameSource> makeFrameSource(double maxFramesPerSecond) override;
    std::unique_ptr<WorkerThread> makeWorkerThread(const std::string& label) override;
    bool isMainThread() const override { return true; }

    // Runs everything that is due by now + `delay`, in time order, moving the clock along; the clock ends
    // at now + `delay`.
    void advanceBy(Seconds delay);
    // Time that a blocking call on a background queue spends waiting: the clock moves, nothing runs
    // meanwhile (what falls due runs at the next advance).
    void block(Seconds duration) { m_uptime += std::fmax(duration, 0.0); }
    // Runs what is due now, including work that due work posts, without moving the clock.
    void runUntilIdle();
    // Moves to the next scheduled item and runs it; false when nothing is scheduled.
    bool runNext();

    std::size_t pendingCount() const { return m_items.size(); }
    // The times the loop woke up to run something: the distinct instants at which items ran.
    std::uint64_t wakeUps() const { return m_wakeUps; }

private:
    struct Key {
        Seconds due;
        std::uint64_t sequence;
        bool operator<(const Key& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };
    using Item = std::function<void()>;

    friend class SimTimer;
    std::uint64_t schedule(Seconds due, Item item);
    void cancel(std::uint64_t sequence);
    bool runOneDue(Seconds limit);

    Seconds m_uptime;
    double m_wallOffset;
    std::uint64_t m_nextSequence = 1;
    std::map<Key, Item> m_items;
    std::map<std::uint64_t, Seconds> m_dueBySequence;
    std::uint64_t m_wakeUps = 0;
    Seconds m_lastWakeUp = -1;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
