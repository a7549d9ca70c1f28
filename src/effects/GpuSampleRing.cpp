#include "effects/GpuSampleRing.h"

#include <algorithm>

namespace nokto {

std::optional<GpuSampleRing::Submitted> GpuSampleRing::submit(const std::shared_ptr<FXGPU>& gpu,
                                                             const FXGPUFrameParams& params, int width, int height) {
    if (!gpu)
        return std::nullopt;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (m_gpu.lock() != gpu || width != m_width || height != m_height || m_surfaces.size() < ringSize)
        rebuild(gpu, width, height);
    if (m_surfaces.empty())
        return std::nullopt;
    const GpuSurface surface = m_surfaces[m_next % m_surfaces.size()];
    m_next = (m_next + 1) % m_surfaces.size();
    const std::optional<GpuFrameId> frame = gpu->encode(params, surface, [](GpuCompletion) {});
    if (!frame)
        return std::nullopt;
    return Submitted{*frame, surface};
}

std::optional<Image> GpuSampleRing::collect(FXGPU& gpu, const Submitted& submitted) {
    // Only the render thread waits here, so a slow device holds back the sample's next frame, nothing else.
    const std::optional<GpuCompletion> outcome = gpu.wait(submitted.frame, std::nullopt);
    if (!outcome || !outcome->completed)
        return std::nullopt;
    return gpu.readBack(submitted.surface);
}

void GpuSampleRing::rebuild(const std::shared_ptr<FXGPU>& gpu, int width, int height) {
    stop();
    // An entry that cannot be made is skipped; a short ring is made again on the next frame.
    for (std::size_t i = 0; i < ringSize; ++i)
        if (std::optional<GpuSurface> surface = gpu->makeSurface(width, height))
            m_surfaces.push_back(*surface);
    m_gpu = gpu;
    m_width = width;
    m_height = height;
}

void GpuSampleRing::stop() {
    if (const std::shared_ptr<FXGPU> gpu = m_gpu.lock())
        for (const GpuSurface& surface : m_surfaces)
            gpu->releaseSurface(surface);
    m_surfaces.clear();
    m_gpu.reset();
    m_width = m_height = 0;
    m_next = 0;
}

} // namespace nokto
