#pragma once

#include "effects/FXGPU.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace nokto {

// The effect sample's own ring of three surfaces, made for one pixel size and kept while the size stays
// (not taken from the renderer's pool, which keeps the screens' sizes). Frames go into its entries in turn;
// each is submitted, then waited for and read back. A ring left with two entries or fewer is made again on
// the next frame. It is used on one thread only: the sample's render thread.
class GpuSampleRing {
public:
    static constexpr std::size_t ringSize = 3;

    // A frame handed to the device, not yet waited for.
    struct Submitted {
        GpuFrameId frame = 0;
        GpuSurface surface;
    };

    GpuSampleRing() = default;
    ~GpuSampleRing() { stop(); }
    GpuSampleRing(const GpuSampleRing&) = delete;
    GpuSampleRing& operator=(const GpuSampleRing&) = delete;

    // Submits one frame at width x height pixels (each at least 1) into the next entry; none when no ring
    // could be had or the frame could not be made.
    std::optional<Submitted> submit(const std::shared_ptr<FXGPU>& gpu, const FXGPUFrameParams& params, int width,
                                    int height);
    // Waits until the frame is done and reads it back; none when it did not complete.
    static std::optional<Image> collect(FXGPU& gpu, const Submitted& submitted);
    // Lets the ring go; the next frame makes a new one.
    void stop();

    const std::vector<GpuSurface>& surfaces() const { return m_surfaces; }

private:
    void rebuild(const std::shared_ptr<FXGPU>& gpu, int width, int height);

    std::weak_ptr<FXGPU> m_gpu;
    std::vector<GpuSurface> m_surfaces;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_next = 0;
};

} // namespace nokto
