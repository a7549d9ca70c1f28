#pragma once

#include "platform/RunLoop.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace nokto::viewtest {

// A main run loop whose worker threads are real threads, for showing what happens while one of them is held
// up. Work posted to the main loop runs only when the test says so; `runUntil` blocks until a thread posts,
// so the test waits on the threads' hand-overs, never on a clock. Its time stands still at 0, and delays and
// timers are not kept: nothing here paces anything.
class ThreadedTestLoop final : public RunLoop, public Clock {
public:
    Seconds uptime() const override { return 0; }
    WallTime now() const override { return 0; }

    void post(std::function<void()> work) override {
        {
            std::lock_guard hold(m_lock);
            m_posted.push_back(std::move(work));
        }
        m_wake.notify_all();
    }
    void postAfter(Seconds, std::function<void()> work) override { post(std::move(work)); }
    std::unique_ptr<Timer> makeTimer(Seconds, TimerRepeat, Seconds, std::function<void()>) override {
        return std::make_unique<IdleTimer>();
    }
    std::unique_ptr<TaskQueue> makeQueue(const std::string&) override { return nullptr; }
    std::unique_ptr<FrameSource> makeFrameSource(double) override { return nullptr; }
    std::unique_ptr<WorkerThread> makeWorkerThread(const std::string& label) override {
        return std::make_unique<Worker>(label, m_liveWorkers);
    }
    bool isMainThread() const override { return std::this_thread::get_id() == m_main; }

    // Runs what was posted, waiting for more posts until `done` holds.
    template <typename Done>
    void runUntil(Done done) {
        while (!done()) {
            std::deque<std::function<void()>> batch;
            {
                std::unique_lock hold(m_lock);
                m_wake.wait(hold, [this] { return !m_posted.empty(); });
                batch.swap(m_posted);
            }
            for (std::function<void()>& work : batch)
                work();
        }
    }

    // Worker threads whose handles have not been destroyed yet.
    int liveWorkers() const { return m_liveWorkers->load(); }

private:
    class IdleTimer final : public Timer {
    public:
        void invalidate() override { m_valid = false; }
        bool isValid() const override { return m_valid; }

    private:
        bool m_valid = true;
    };

    // One thread running posted work in order; its handle ends it and waits for it.
    class Worker final : public WorkerThread {
    public:
        Worker(std::string label, std::shared_ptr<std::atomic<int>> live)
            : m_label(std::move(label)), m_live(std::move(live)), m_thread([this] { run(); }) {
            ++*m_live;
        }
        ~Worker() override {
            stop();
            m_thread.join();
            --*m_live;
        }
        const std::string& label() const override { return m_label; }
        void post(std::function<void()> work) override {
            {
                std::lock_guard hold(m_lock);
                if (m_stopping)
                    return;
                m_work.push_back(std::move(work));
            }
            m_wake.notify_all();
        }
        void postAfter(Seconds, std::function<void()> work) override { post(std::move(work)); }
        std::unique_ptr<FrameSource> makeFrameSource(double) override { return nullptr; }
        void stop(std::function<void()> last = {}) override {
            {
                std::lock_guard hold(m_lock);
                if (m_stopping)
                    return;
                m_stopping = true;
                m_work.clear();
                m_last = std::move(last);
            }
            m_wake.notify_all();
        }
        bool isCurrent() const override { return std::this_thread::get_id() == m_thread.get_id(); }

    private:
        void run() {
            std::unique_lock hold(m_lock);
            while (true) {
                m_wake.wait(hold, [this] { return m_stopping || !m_work.empty(); });
                if (m_stopping)
                    break;
                std::function<void()> work = std::move(m_work.front());
                m_work.pop_front();
                hold.unlock();
                work();
                work = nullptr;
                hold.lock();
            }
            std::function<void()> last = std::move(m_last);
            hold.unlock();
            if (last)
                last();
        }

        std::string m_label;
        std::shared_ptr<std::atomic<int>> m_live;
        std::mutex m_lock;
        std::condition_variable m_wake;
        std::deque<std::function<void()>> m_work;
        std::function<void()> m_last;
        bool m_stopping = false;
        std::thread m_thread;
    };

    std::thread::id m_main = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
    std::shared_ptr<std::atomic<int>> m_liveWorkers = std::make_shared<std::atomic<int>>(0);
};

} // namespace nokto::viewtest
