#include "effects/ProgramGpuEffects.h"

#include "common/Log.h"
#include "platform/WorkerThread.h"

namespace nokto {

namespace {

// The main thread's time for one frame at 60 Hz: the most the prewarming may hold it.
constexpr Seconds frameBudget = 1.0 / 60;

} // namespace

ProgramGpuEffects::ProgramGpuEffects(GpuDevice& device, RunLoop& runLoop, Clock& clock)
    : m_device(device), m_runLoop(runLoop), m_clock(clock) {}

ProgramGpuEffects::~ProgramGpuEffects() {
    *m_alive = false;
    // A start still running is waited for; what it made goes with the device.
    m_starter.reset();
}

std::shared_ptr<FXGPU> ProgramGpuEffects::sharedRef() {
    if (!m_renderer) {
        startAhead();
        return nullptr;
    }
    noteUse();
    if (!m_renderer->stalled())
        return m_renderer;
    if (!m_stallLogged) {
        m_stallLogged = true;
        logLine("FXGPU: the device has not finished a frame; drawn effects use the plain drawing");
    }
    return nullptr;
}

void ProgramGpuEffects::startAhead() {
    if (m_renderer || m_starter || m_failed)
        return;
    m_starter = m_runLoop.makeWorkerThread("umbrafold.fx-start");
    GpuDevice* device = &m_device;
    Clock* clock = &m_clock;
    RunLoop* loop = &m_runLoop;
    std::weak_ptr<bool> alive = m_alive;
    m_starter->post([this, device, clock, loop, alive] {
        std::shared_ptr<FXGPU> renderer = FXGPU::create(*device, *clock);
        // The device's first context was current on this thread only; the main thread takes it next.
        device->handOver();
        loop->post([this, alive, renderer] {
            if (alive.lock())
                started(renderer);
        });
    });
}

void ProgramGpuEffects::started(std::shared_ptr<FXGPU> renderer) {
    m_starter.reset();
    m_device.takeOver();
    if (!renderer) {
        m_failed = true;
        return;
    }
    m_renderer = std::move(renderer);
    m_released = false;
    noteUse();
    if (!m_prewarmSizes.empty() && framesShown())
        m_renderer->prewarm(m_prewarmSizes, frameBudget);
    becameReady();
}

void ProgramGpuEffects::prewarmEffectSurfaces(const std::vector<Size>& pixelSizes) {
    m_prewarmSizes = pixelSizes;
    if (!framesShown())
        return;
    if (m_renderer)
        m_renderer->prewarm(pixelSizes, frameBudget);
    else if (!m_released)
        startAhead(); // one let go of waits for the next black, however often the screens change meanwhile
}

void ProgramGpuEffects::noteUse() {
    m_lastUse = m_clock.uptime();
    if (!m_quietTimer)
        m_quietTimer = m_runLoop.makeTimer(quietTime, TimerRepeat::once, 1, [this] { checkQuiet(); });
}

void ProgramGpuEffects::checkQuiet() {
    m_quietTimer.reset();
    if (!m_renderer)
        return;
    const Seconds quietFor = m_clock.uptime() - m_lastUse;
    // Frames of an effect still running, a sample's or the pool's users hold the renderer too.
    const bool held = effectsExpected() || m_renderer.use_count() > 1;
    if (quietFor < quietTime || held) {
        m_quietTimer = m_runLoop.makeTimer(held ? quietTime : quietTime - quietFor, TimerRepeat::once, 1,
                                           [this] { checkQuiet(); });
        return;
    }
    release();
}

void ProgramGpuEffects::release() {
    m_renderer.reset();
    m_released = true;
    m_device.stop();
    logLine("FXGPU: let go after a quiet minute; started again before the next effect");
}

} // namespace nokto
