#include "effects/ProgramGpuEffects.h"

namespace nokto {

std::shared_ptr<FXGPU> ProgramGpuEffects::sharedRef() {
    if (!m_tried) {
        m_tried = true;
        m_renderer = FXGPU::create(m_device, m_clock);
    }
    return m_renderer;
}

void ProgramGpuEffects::prewarmEffectSurfaces(const std::vector<Size>& pixelSizes) {
    if (!framesShown())
        return;
    if (FXGPU* gpu = shared())
        gpu->prewarm(pixelSizes);
}

} // namespace nokto
