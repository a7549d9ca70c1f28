#pragma once

#include "platform/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace nokto {

// A worker thread of the real desktop: a std::thread running its own loop of posted and timed work. Its
// frame source fires at the display's refresh rate (capped at the rate asked for) on a steady schedule;
// a refresh missed while the thread was busy is skipped, never queued.
class StdWorkerThread final : public WorkerThread {
public:
    StdWorkerThread(std::string label, const Clock& clock, double displayRate);
    ~StdWorkerThread() override;
    StdWorkerThread(const StdWorkerThread&) = delete;
    StdWorkerThread& operator=(const StdWorkerThread&) = delete;

    const std::string& label() const override { return m_label; }
    void post(std::function<void()> work) override;
    void postAfter(Seconds delay, std::function<void()> work) override;
    std::unique_ptr<FrameSource> makeFrameSource(double maxFramesPerSecond) override;
    void stop(std::function<void()> last = {}) override;
    bool isCurrent() const override { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    using Instant = std::chrono::steady_clock::time_point;
    struct Key {
        Instant due;
        std::uint64_t sequence;
        bool operator<(const Key& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };

    void schedule(Instant due, std::function<void()> work);
    void run();

    std::string m_label;
    const Clock& m_clock;
    double m_displayRate;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<Key, std::function<void()>> m_work;
    std::uint64_t m_nextSequence = 1;
    bool m_stopping = false;
    std::function<void()> m_last;
    std::thread m_thread;
};

} // namespace nokto
