#include "effects/ProgramGpuEffects.h"

#include "common/Log.h"

namespace nokto {

namespace {

// The main thread's time for one frame at 60 Hz: the most the prewarming may hold it.
constexpr Seconds frameBudget = 1.0 / 60;

} // namespace

std::shared_ptr<FXGPU> ProgramGpuEffects::made() {
    if (!m_tried) {
        m_tried = true;
        m_renderer = FXGPU::create(m_device, m_clock);
    }
    return m_renderer;
}

std::shared_ptr<FXGPU> ProgramGpuEffects::sharedRef() {
    std::shared_ptr<FXGPU> renderer = made();
    if (!renderer || !renderer->stalled())
        return renderer;
    if (!m_stallLogged) {
        m_stallLogged = true;
        logLine("FXGPU: the device has not finished a frame; drawn effects use the plain drawing");
    }
    return nullptr;
}

void ProgramGpuEffects::prewarmEffectSurfaces(const std::vector<Size>& pixelSizes) {
    if (!framesShown())
        return;
    if (FXGPU* gpu = shared())
        gpu->prewarm(pixelSizes, frameBudget);
}

} // namespace nokto
