#pragma once

#include "effects/FXGPUFrameParams.h"
#include "effects/GpuSurfacePool.h"
#include "platform/Clock.h"
#include "platform/GpuDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The one GPU renderer of the process, shared by every effect view, the settings sample and the prewarming
// when screens change. It holds the compiled programs, the noise texture and the pool of surface rings; its
// one drawing operation encodes a single effect frame into a given surface and submits it. It is made and
// its pool kept on the main thread; an effect thread that attaches itself may encode, wait, read back and
// show frames at the same time, as encoding touches nothing of the renderer that changes.
class FXGPU {
public:
    // The renderer, or none when any part of it cannot be made (logged: the effects then use the plain
    // drawing).
    static std::unique_ptr<FXGPU> create(GpuDevice& device, Clock& clock);

    const std::string& deviceName() const { return m_deviceName; }

    // A ring of three surfaces of that size: pooled ones when there are, else new ones; empty when the size
    // is not positive or fewer than three could be made.
    GpuRing takeSurfaces(int width, int height);
    // Hands a ring back; `prewarm` marks its size as one of the screens'.
    void returnSurfaces(GpuRing ring, bool prewarm);
    // Keeps a ring of each size ready, its programs warmed by one frame each. It runs on the main thread,
    // which may be keeping the black, so it waits for the frames at most `budget` in all; a frame not done
    // by then finishes on its own.
    void prewarm(const std::vector<Size>& pixelSizes, Seconds budget);
    // Whether a prewarming frame is still unfinished: a device that has not finished a frame of nothing
    // is stuck, and no effect should wait on it.
    bool stalled() const { return !m_unfinished->empty(); }

    // Encodes one frame into `target` and submits it; `completed` runs on the calling thread's run loop when
    // the device has finished. None when the frame could not be made.
    std::optional<GpuFrameId> encode(const FXGPUFrameParams& params, const GpuSurface& target,
                                     std::function<void(GpuCompletion)> completed);
    // Waits for a frame (none: for ever); see `GpuDevice::wait`.
    std::optional<GpuCompletion> wait(GpuFrameId frame, std::optional<Seconds> timeout) {
        return m_device.wait(frame, timeout);
    }
    std::optional<Image> readBack(const GpuSurface& surface) { return m_device.readBack(surface.id); }
    // Shows a finished surface in our window; false when the device cannot (see `GpuDevice::presentInWindow`).
    bool presentInWindow(const GpuSurface& surface, std::uint32_t windowNumber) {
        return m_device.presentInWindow(surface.id, windowNumber);
    }
    void forgetWindow(std::uint32_t windowNumber) { m_device.forgetWindow(windowNumber); }
    // Makes our window ready ahead for frames of `kind` drawn from an effect thread (see
    // `GpuDevice::prepareWindow`): its context is warmed by one small frame of that kind, shown nowhere.
    void prepareWindow(std::uint32_t windowNumber, std::optional<FXGPUKind> kind);
    // An effect thread takes a drawing context of its own, sharing the programs and the noise texture; see
    // `GpuDevice::attachThread`.
    bool attachThread(WorkerThread& thread) { return m_device.attachThread(thread); }
    void detachThread() { m_device.detachThread(); }
    // One surface outside the pool, for a ring of its owner's own.
    std::optional<GpuSurface> makeSurface(int width, int height) { return m_device.makeRenderTarget(width, height); }
    void releaseSurface(const GpuSurface& surface) { m_device.releaseRenderTarget(surface.id); }

    // One frame rendered offscreen at width x height pixels (each at least 1), waited for and read back;
    // none when any step fails. The target is kept while the size stays the same.
    std::optional<Image> renderImage(const FXGPUFrameParams& params, int width, int height);

    const GpuSurfacePool& pool() const { return m_pool; }
    GpuTextureId noiseTexture() const { return m_noise; }

private:
    explicit FXGPU(GpuDevice& device) : m_device(device) {}
    GpuFrame frameFor(const FXGPUFrameParams& params, const GpuSurface& target) const;
    std::optional<std::string> build();
    void release(std::vector<GpuRing> rings);

    GpuDevice& m_device;
    std::string m_deviceName;
    std::array<GpuProgramId, 9> m_screenPasses{}; // by kind
    GpuProgramId m_particles = 0;
    GpuTextureId m_noise = 0;
    GpuSurfacePool m_pool;
    // The prewarming frames submitted and not yet finished; shared with their completions.
    std::shared_ptr<std::set<GpuFrameId>> m_unfinished = std::make_shared<std::set<GpuFrameId>>();
    std::optional<GpuSurface> m_imageTarget;
};

} // namespace nokto
