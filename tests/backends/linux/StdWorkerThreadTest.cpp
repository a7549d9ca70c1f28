#include "backends/linux/StdWorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace std_worker_thread_test {

class SteadyClock final : public Clock {
public:
    Seconds uptime() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    WallTime now() const override { return uptime(); }
};

// The real worker thread: its work and its frames run on it, off the calling thread, in order; stopping lets
// the item running finish, drops what is queued and runs the final work on the thread before it ends.
TEST(StdWorkerThreadTest, RunsWorkAndFramesOnItsThreadAndStopsWithItsFinalWork) {
    SteadyClock clock;
    auto handle = std::make_unique<StdWorkerThread>("umbrafold.fx", clock, 120);
    StdWorkerThread& thread = *handle;
    EXPECT_FALSE(thread.isCurrent());
    std::vector<std::string> ran; // touched on the thread only, read after it ended
    std::promise<void> framesSeen;
    thread.postAfter(0.002, [&] { ran.push_back("later"); });
    thread.post([&] { ran.push_back(thread.isCurrent() ? "first" : "elsewhere"); });
    std::unique_ptr<FrameSource> frames;
    int frameCount = 0;
    Seconds lastFrame = 0;
    bool ordered = true;
    thread.post([&] {
        frames = thread.makeFrameSource(0);
        EXPECT_DOUBLE_EQ(frames->framesPerSecond(), 120);
        frames->start([&](Seconds time) {
            ordered = ordered && time > lastFrame && thread.isCurrent();
            lastFrame = time;
            if (++frameCount == 3) {
                frames.reset(); // a source released inside its own frame schedules nothing more
                framesSeen.set_value();
            }
        });
    });
    framesSeen.get_future().wait();

    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    thread.post([&, released] {
        started.set_value();
        released.wait();
        ran.push_back("running");
    });
    started.get_future().wait();
    thread.post([&] { ran.push_back("queued"); });
    bool lastOnThread = false;
    thread.stop([&] {
        lastOnThread = thread.isCurrent();
        ran.push_back("last");
    });
    thread.post([&] { ran.push_back("after stop"); });
    release.set_value();
    handle.reset(); // waits for the thread

    EXPECT_EQ(frameCount, 3);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(lastOnThread);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "later", "running", "last"}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
