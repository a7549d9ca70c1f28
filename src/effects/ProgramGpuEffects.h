#pragma once

#include "effects/FXGPU.h"
#include "effects/GpuEffects.h"
#include "platform/RunLoop.h"

#include <functional>
#include <memory>

namespace nokto {

class WorkerThread;

// The program's GPU effects: the shared renderer, made from the platform's drawing device on a thread of its
// own (loading the driver and compiling the programs can take a second, which the main thread, keeping the
// black, must not wait), and let go of again once no effect has run for a while. Until the renderer is
// ready, and where the device cannot be had (logged once), every effect takes the plain drawing.
class ProgramGpuEffects final : public GpuEffects {
public:
    // How long the renderer stays without an effect, a sample or the black asking for it.
    static constexpr Seconds quietTime = 60;

    ProgramGpuEffects(GpuDevice& device, RunLoop& runLoop, Clock& clock);
    ~ProgramGpuEffects() override;
    ProgramGpuEffects(const ProgramGpuEffects&) = delete;
    ProgramGpuEffects& operator=(const ProgramGpuEffects&) = delete;

    // The renderer to draw with; none while it starts (the start is asked when it has not been), for the
    // rest of the run when it could not be made, and while the device has not finished a frame of the
    // prewarming (it is stuck; logged once).
    FXGPU* shared() { return sharedRef().get(); }
    // Whether effects are drawn by the shared renderer now; where it does not run they take the plain drawing.
    bool runs() { return shared() != nullptr; }
    // The same, for frames that may outlive the program.
    std::shared_ptr<FXGPU> sharedRef();
    // The renderer when it has been made, whether or not it can draw now, for letting go of what it holds;
    // asks for nothing.
    std::shared_ptr<FXGPU> made() const { return m_renderer; }
    // Starts the renderer on its own thread unless it runs, is starting or could not be made.
    void startAhead();
    bool isStarting() const { return m_starter != nullptr; }
    // The main run loop the renderer's users hand their frames back to.
    RunLoop& runLoop() const { return m_runLoop; }

    // Starts the renderer ahead and makes the surfaces once it runs, only where the black's panels can show
    // GPU frames; elsewhere the renderer waits for its first real use, so a desktop without a compositor
    // does not carry the driver for nothing. A renderer let go of after a quiet time is not started again
    // here; the sizes are kept for when it is.
    void prewarmEffectSurfaces(const std::vector<Size>& pixelSizes) override;

    // Whether the black's panels can show GPU frames now (a compositor runs); always, unless told.
    std::function<bool()> framesShown = [] { return true; };
    // Whether an effect may come at any moment (the black is up): the renderer is then kept however long
    // it was quiet.
    std::function<bool()> effectsExpected = [] { return false; };
    // Runs on the main thread each time the renderer has become ready.
    std::function<void()> becameReady = [] {};

private:
    void started(std::shared_ptr<FXGPU> renderer);
    void noteUse();
    void checkQuiet();
    void release();

    GpuDevice& m_device;
    RunLoop& m_runLoop;
    Clock& m_clock;
    bool m_failed = false;
    // Let go of after a quiet time, and not started again since.
    bool m_released = false;
    bool m_stallLogged = false;
    std::shared_ptr<FXGPU> m_renderer;
    // The renderer's start, while it runs.
    std::unique_ptr<WorkerThread> m_starter;
    std::vector<Size> m_prewarmSizes;
    Seconds m_lastUse = 0;
    std::unique_ptr<Timer> m_quietTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
