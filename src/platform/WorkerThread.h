#pragma once

#include "platform/Clock.h"
#include "platform/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

namespace nokto {

// A thread of its own with a run loop: posted work, delayed work and display-paced frames all run on it, one
// item at a time, so what it owns needs no lock of its own. Results go back to the main thread through
// `RunLoop::post`. Destroying the handle ends the loop (as `stop` without final work) and waits for the
// thread.
class WorkerThread {
public:
    virtual ~WorkerThread() = default;

    virtual const std::string& label() const = 0;
    // Runs `work` on the thread, in the order posted; any thread may post. Dropped once the loop is ending.
    virtual void post(std::function<void()> work) = 0;
    // Runs `work` on the thread once `delay` seconds have passed.
    virtual void postAfter(Seconds delay, std::function<void()> work) = 0;
    // Frames paced by the display, at most `maxFramesPerSecond` a second, delivered on this thread. Made,
    // started, stopped and released on the thread.
    virtual std::unique_ptr<FrameSource> makeFrameSource(double maxFramesPerSecond) = 0;
    // Ends the loop from any thread: once the item running now is over, `last` (when given) runs on the
    // thread as its final item; work still queued or posted later is dropped. Only the first call counts.
    // `last` may outlive the handle, so it must not reach what the handle's owner frees.
    virtual void stop(std::function<void()> last = {}) = 0;
    // True on the thread itself.
    virtual bool isCurrent() const = 0;
};

} // namespace nokto
