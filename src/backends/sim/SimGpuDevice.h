#pragma once

#include "platform/GpuDevice.h"
#include "platform/RunLoop.h"

#include <map>
#include <set>
#include <vector>

namespace nokto {

// A recording drawing device for the simulated desktop. It keeps every submitted frame with its draws, and
// finishes frames in virtual time: after `latency`, or when the test says so while completions are held.
// It draws nothing: reading a target back gives its size filled with the low word of the id of the last
// frame that completed into it, so a test sees which frame is shown. It starts unavailable.
class SimGpuDevice final : public GpuDevice {
public:
    struct Recorded {
        GpuFrameId id = 0;
        GpuFrame frame;
        // Submitted from an attached worker thread, not the main thread.
        bool onWorker = false;
    };
    // One frame shown straight in a window: the window and the frame that last completed into the target.
    struct Shown {
        std::uint32_t window = 0;
        GpuFrameId frame = 0;
    };

    explicit SimGpuDevice(RunLoop& runLoop) : m_runLoop(runLoop) {}

    void setAvailable(bool available) { m_available = available; }
    void setLatency(Seconds latency) { m_latency = latency; }
    void setGpuMilliseconds(double ms) { m_gpuMilliseconds = ms; }
    // While held, frames finish only through `complete`.
    void holdCompletions(bool hold) { m_hold = hold; }
    void failNextSubmits(int count) { m_failSubmits = count; }
    // Whether finished frames can be shown straight in windows (as EGL on the X connection does); off by
    // default, so frames are read back.
    void setDrawsIntoWindows(bool draws) { m_drawsIntoWindows = draws; }
    // Finishes a pending frame now, running its completion handler.
    void complete(GpuFrameId frame, bool completed = true);

    const std::vector<Recorded>& frames() const { return m_frames; }
    // Waits without a time-out on a frame that does not finish: on a real device each one hangs the caller.
    int waitsWithoutEnd() const { return m_waitsWithoutEnd; }
    // The longest time-out waited in vain on a frame that did not finish in it.
    Seconds longestFruitlessWait() const { return m_longestFruitlessWait; }
    std::vector<GpuFrameId> pending() const;
    std::size_t liveTargets() const { return m_targets.size(); }
    int starts() const { return m_starts; }
    // Starts made on the main thread rather than on a worker thread; starts let go of again.
    int startsOnMainThread() const { return m_startsOnMainThread; }
    int stops() const { return m_stops; }
    // Started and not stopped since.
    bool isStarted() const { return m_started; }
    const std::vector<Shown>& shownInWindows() const { return m_shownInWindows; }
    // Worker threads attached now.
    std::size_t attachedThreads() const { return m_attached.size(); }
    // Windows held for showing frames, not yet forgotten.
    const std::set<std::uint32_t>& heldWindows() const { return m_heldWindows; }
    // Window surfaces made so far (ahead or on a window's first frame), and contexts made for attaching
    // threads where none was ready; contexts made ahead for prepared windows and not yet taken.
    int windowSurfacesMade() const { return m_windowSurfacesMade; }
    int threadContextsMade() const { return m_threadContextsMade; }
    std::size_t spareContexts() const { return m_spareContexts; }

    std::optional<std::string> start() override;
    // Stopping lets go of every target, every frame still pending (its completion never runs) and every
    // window held.
    void stop() override;
    std::string name() const override { return "Simulated GPU"; }
    std::variant<GpuProgramId, std::string> compileProgram(const GpuProgramSource& source) override;
    std::optional<GpuTextureId> makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) override;
    std::optional<GpuSurface> makeRenderTarget(int width, int height) override;
    void releaseRenderTarget(GpuTargetId target) override;
    std::optional<GpuFrameId> submit(const GpuFrame& frame, std::function<void(GpuCompletion)> completed) override;
    std::optional<GpuCompletion> wait(GpuFrameId frame, std::optional<Seconds> timeout) override;
    std::optional<Image> readBack(GpuTargetId target) override;
    bool presentInWindow(GpuTargetId target, std::uint32_t windowNumber) override;
    void forgetWindow(std::uint32_t windowNumber) override;
    void prepareWindow(std::uint32_t windowNumber, const std::optional<GpuFrame>& warmUp) override;
    // Worker threads of the simulated desktop run on the virtual loop, as the device's completions do.
    bool attachThread(WorkerThread& thread) override;
    void detachThread() override;

private:
    struct Pending {
        GpuTargetId target = 0;
        std::function<void(GpuCompletion)> completed;
    };
    struct Target {
        int width = 0;
        int height = 0;
        GpuFrameId lastFrame = 0;
    };

    GpuCompletion finish(GpuFrameId frame, bool completed);
    // The attached worker whose work is running now, if any.
    WorkerThread* currentWorker() const;

    RunLoop& m_runLoop;
    int m_waitsWithoutEnd = 0;
    Seconds m_longestFruitlessWait = 0;
    bool m_available = false;
    Seconds m_latency = 0.004;
    double m_gpuMilliseconds = 2.0;
    bool m_hold = false;
    int m_failSubmits = 0;
    int m_starts = 0;
    int m_startsOnMainThread = 0;
    int m_stops = 0;
    bool m_started = false;
    std::uint32_t m_nextId = 1;
    GpuFrameId m_nextFrame = 1;
    std::map<GpuTargetId, Target> m_targets;
    std::map<GpuFrameId, Pending> m_pending;
    std::vector<Recorded> m_frames;
    bool m_drawsIntoWindows = false;
    std::vector<Shown> m_shownInWindows;
    std::set<std::uint32_t> m_heldWindows;
    std::set<std::uint32_t> m_preparedWindows;
    std::size_t m_spareContexts = 0;
    int m_windowSurfacesMade = 0;
    int m_threadContextsMade = 0;
    std::set<WorkerThread*> m_attached;
};

} // namespace nokto
