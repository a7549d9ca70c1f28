#pragma once

#include "platform/Clock.h"
#include "platform/RunLoop.h"

#include <QObject>

#include <memory>
#include <thread>

namespace nokto {

class QtTimerHost;

// The main run loop and clock of the real desktop, over Qt's event loop. Create it on the main thread after
// the application object.
class QtRunLoop final : public RunLoop, public Clock {
public:
    QtRunLoop();
    ~QtRunLoop() override;

    // Clock
    Seconds uptime() const override;
    WallTime now() const override;

    // RunLoop
    void post(std::function<void()> work) override;
    void postAfter(Seconds delay, std::function<void()> work) override;
    std::unique_ptr<Timer> makeTimer(Seconds interval, TimerRepeat repeat, Seconds tolerance,
                                     std::function<void()> onFire) override;
    std::unique_ptr<TaskQueue> makeQueue(const std::string& label) override;
    std::unique_ptr<FrameSource> makeFrameSource(double maxFramesPerSecond) override;
    std::unique_ptr<WorkerThread> makeWorkerThread(const std::string& label) override;
    bool isMainThread() const override;

    // The display's refresh rate that paces frames; 60 until told.
    void setDisplayRate(double framesPerSecond) { m_displayRate = framesPerSecond; }

private:
    // Lives on the main thread; posted work runs in its context and dies with it.
    std::unique_ptr<QObject> m_context;
    // Holds the timers made by `makeTimer`.
    std::unique_ptr<QtTimerHost> m_timers;
    std::thread::id m_mainThread;
    double m_displayRate = 60.0;
};

} // namespace nokto
