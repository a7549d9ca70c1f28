#pragma once

#include "platform/Clock.h"

#include <functional>
#include <memory>
#include <string>

namespace nokto {

enum class TimerRepeat { once, repeating };

// A scheduled callback, on the main run loop or on the queue that made it. Destroying the handle invalidates it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// A serial queue off the main thread. Work runs in order, one item at a time; results go back to the main
// thread through `RunLoop::post`.
class TaskQueue {
public:
    virtual ~TaskQueue() = default;
    virtual const std::string& label() const = 0;
    virtual void async(std::function<void()> work) = 0;
    // A timer whose callback runs on this queue, in turn with its other work: periodic background work
    // then never wakes the main thread. Destroying the handle stops it.
    virtual std::unique_ptr<Timer> makeTimer(Seconds interval, TimerRepeat repeat, Seconds tolerance,
                                             std::function<void()> onFire) = 0;
};

// Display-paced callbacks, as a display link gives them: one call per frame with the frame's uptime.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual void start(std::function<void(Seconds frameTime)> onFrame) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual double framesPerSecond() const = 0;
};

class WorkerThread;

// The main thread's run loop: every piece of logic runs on it, and every delayed step goes through it.
class RunLoop {
public:
    virtual ~RunLoop() = default;

    // Runs `work` on the main thread after the current event, in the order posted.
    virtual void post(std::function<void()> work) = 0;

    // Runs `work` on the main thread once `delay` seconds have passed.
    virtual void postAfter(Seconds delay, std::function<void()> work) = 0;

    // A timer that fires after `interval` seconds, again every `interval` when repeating. The tolerance
    // lets the system coalesce wake-ups; it never fires early.
    virtual std::unique_ptr<Timer> makeTimer(Seconds interval, TimerRepeat repeat, Seconds tolerance,
                                             std::function<void()> onFire) = 0;

    // A serial background queue with the given label.
    virtual std::unique_ptr<TaskQueue> makeQueue(const std::string& label) = 0;

    // Frames paced by the display, at most `maxFramesPerSecond` a second.
    virtual std::unique_ptr<FrameSource> makeFrameSource(double maxFramesPerSecond) = 0;

    // A thread with a run loop and frame source of its own, for work that must not wait on the main thread.
    virtual std::unique_ptr<WorkerThread> makeWorkerThread(const std::string& label) = 0;

    // True on the main thread.
    virtual bool isMainThread() const = 0;
};

} // namespace nokto
