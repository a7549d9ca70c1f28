#pragma once

#include "platform/WorkerThread.h"

#include <memory>

namespace nokto {

class SimRunLoop;

// The simulated desktop's worker thread: its work runs on the virtual run loop, in order and in virtual
// time, so tests of what runs on a worker stay on one thread. `isCurrent` is true while one of its items
// runs. Stopped from elsewhere it is idle, so its final work runs at once; stopped from its own work, the
// final work follows on the loop, even when the handle is gone by then.
class SimWorkerThread final : public WorkerThread {
public:
    SimWorkerThread(SimRunLoop& loop, std::string label);
    ~SimWorkerThread() override;

    const std::string& label() const override { return m_label; }
    void post(std::function<void()> work) override;
    void postAfter(Seconds delay, std::function<void()> work) override;
    std::unique_ptr<FrameSource> makeFrameSource(double maxFramesPerSecond) override;
    void stop(std::function<void()> last = {}) override;
    bool isCurrent() const override { return m_state->running > 0; }
    // Whether an item of any simulated worker thread is running now: a step then runs off the main thread.
    static bool anyRunning();

private:
    struct State {
        bool accepting = true;
        int running = 0;
    };
    std::function<void()> guarded(std::function<void()> work) const;

    SimRunLoop& m_loop;
    std::string m_label;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace nokto
