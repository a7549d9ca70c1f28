#include "backends/sim/SimWorkerThread.h"

#include "backends/sim/SimRunLoop.h"

namespace nokto {

namespace {

// Items of any simulated worker running now (the simulated desktop runs them all on the test's thread).
int workItemsRunning = 0;

} // namespace

bool SimWorkerThread::anyRunning() { return workItemsRunning > 0; }

SimWorkerThread::SimWorkerThread(SimRunLoop& loop, std::string label) : m_loop(loop), m_label(std::move(label)) {}

SimWorkerThread::~SimWorkerThread() { stop(); }

// Work runs only while the loop accepts it, marked as running on this thread.
std::function<void()> SimWorkerThread::guarded(std::function<void()> work) const {
    return [state = m_state, work = std::move(work)] {
        if (!state->accepting)
            return;
        ++state->running;
        ++workItemsRunning;
        work();
        --state->running;
        --workItemsRunning;
    };
}

void SimWorkerThread::post(std::function<void()> work) {
    if (m_state->accepting)
        m_loop.post(guarded(std::move(work)));
}

void SimWorkerThread::postAfter(Seconds delay, std::function<void()> work) {
    if (m_state->accepting)
        m_loop.postAfter(delay, guarded(std::move(work)));
}

std::unique_ptr<FrameSource> SimWorkerThread::makeFrameSource(double maxFramesPerSecond) {
    // Frames come from the virtual display; each is marked as running on this thread.
    class Frames final : public FrameSource {
    public:
        Frames(std::unique_ptr<FrameSource> source, std::shared_ptr<State> state)
            : m_source(std::move(source)), m_state(std::move(state)) {}
        void start(std::function<void(Seconds)> onFrame) override {
            m_source->start([state = m_state, onFrame = std::move(onFrame)](Seconds time) {
                if (!state->accepting)
                    return;
                ++state->running;
                ++workItemsRunning;
                onFrame(time);
                --state->running;
                --workItemsRunning;
            });
        }
        void stop() override { m_source->stop(); }
        bool isRunning() const override { return m_source->isRunning(); }
        double framesPerSecond() const override { return m_source->framesPerSecond(); }

    private:
        std::unique_ptr<FrameSource> m_source;
        std::shared_ptr<State> m_state;
    };
    return std::make_unique<Frames>(m_loop.makeFrameSource(maxFramesPerSecond), m_state);
}

void SimWorkerThread::stop(std::function<void()> last) {
    if (!m_state->accepting)
        return;
    m_state->accepting = false;
    if (!last)
        return;
    // The final item runs after the one running now; stopped from elsewhere, the thread is idle (the
    // simulated desktop runs one thing at a time) and ends at once.
    auto final = [state = m_state, last = std::move(last)] {
        ++state->running;
        ++workItemsRunning;
        last();
        --state->running;
        --workItemsRunning;
    };
    if (isCurrent())
        m_loop.post(std::move(final));
    else
        final();
}

} // namespace nokto
