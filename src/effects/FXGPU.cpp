/*
 * Renders effect frames on a GPU device, into surfaces for the screen or into an image. create
 * builds the noise texture and the programs once; afterwards frameFor turns parameters into draws
 * and encode submits them. Surfaces travel in rings: takeSurfaces gets one from the pool or makes
 * it, and returnSurfaces hands it back. prewarm fills the pool ahead of use, while renderImage
 * keeps one target of its own outside the pool.
 */
#include "effects/FXGPU.h"

#include "common/Log.h"
#include "effects/FXGPUNoise.h"
#include "effects/FXGPUShaders.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace nokto {

// Returns null when build reports an error, so callers must be ready to do without a GPU. The
// logged time covers starting the device and compiling the programs.
std::unique_ptr<FXGPU> FXGPU::create(GpuDevice& device, Clock& clock) {
    const Seconds began = clock.uptime();
    std::unique_ptr<FXGPU> gpu(new FXGPU(device));
    if (std::optional<std::string> error = gpu->build()) {
        logLine("FXGPU: unavailable (" + *error + "); drawn effects use the plain drawing");
        return nullptr;
    }
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", (clock.uptime() - began) * 1000);
    logLine("FXGPU: ready on " + gpu->m_deviceName + " in " + ms + " ms");
    return gpu;
}

// Returns nothing on success and the reason on failure, stopping at the first step that fails.
std::optional<std::string> FXGPU::build() {
    if (std::optional<std::string> error = m_device.start())
        return error;
    m_deviceName = m_device.name();
    const std::optional<GpuTextureId> noise =
        m_device.makeTexture(fxnoise::textureSide, fxnoise::textureSide, fxnoise::textureBytes());
    if (!noise)
        return std::string("the noise texture could not be made");
    m_noise = *noise;
    // The kind's number is the index here and in frameFor, so the kinds must be numbered from 0
    // without gaps and match the array's length.
    for (int kind = 0; kind < int(m_screenPasses.size()); ++kind) {
        auto screen = m_device.compileProgram(fxshaders::screenPass(FXGPUKind(kind)));
        // The result holds either an error text or a program id.
        if (const std::string* message = std::get_if<std::string>(&screen))
            return "screen pass: " + *message;
        m_screenPasses[std::size_t(kind)] = std::get<GpuProgramId>(screen);
    }
    auto particles = m_device.compileProgram(fxshaders::particles());
    if (const std::string* message = std::get_if<std::string>(&particles))
        return "particles: " + *message;
    m_particles = std::get<GpuProgramId>(particles);
    return std::nullopt;
}

void FXGPU::release(std::vector<GpuRing> rings) {
    for (const GpuRing& ring : rings)
        for (const GpuSurface& surface : ring)
            m_device.releaseRenderTarget(surface.id);
}

// Gives a full ring or an empty one, never a part. Empty means a side below 1 or a surface that
// could not be made; callers check for it.
GpuRing FXGPU::takeSurfaces(int width, int height) {
    if (width < 1 || height < 1)
        return {};
    if (std::optional<GpuRing> pooled = m_pool.take(width, height))
        return *pooled;
    GpuRing ring;
    for (std::size_t i = 0; i < GpuSurfacePool::ringSize; ++i)
        if (std::optional<GpuSurface> surface = m_device.makeRenderTarget(width, height))
            ring.push_back(*surface);
    if (ring.size() < GpuSurfacePool::ringSize) {
        // The surfaces that were made go back to the device, as nobody else would release them.
        release({ring});
        return {};
    }
    return ring;
}

// The pool hands back the rings it does not keep, and those are released at once.
void FXGPU::returnSurfaces(GpuRing ring, bool prewarm) { release(m_pool.give(std::move(ring), prewarm)); }

void FXGPU::prewarm(const std::vector<Size>& pixelSizes, Seconds budget) {
    std::set<std::string> keys;
    for (const Size& size : pixelSizes)
        keys.insert(GpuSurfacePool::key(int(size.width), int(size.height)));
    m_pool.setPrewarmed(std::move(keys));
    // Rings are held here until all sizes are done. Returned earlier, the first ring of a size
    // listed twice could be taken again from the pool, and the second would never be made.
    std::vector<GpuRing> rings;
    for (const Size& size : pixelSizes) {
        const int w = int(size.width), h = int(size.height);
        GpuRing ring = takeSurfaces(w, h);
        if (ring.empty())
            continue;
        FXGPUFrameParams params;
        params.kind = FXGPUKind::blackhole;
        params.dark = true;
        params.duration = 1;
        params.wake = {double(w / 2), double(h / 2)};
        // Each frame gets its share of the budget; one not finished in it is left to finish later.
        const Seconds share = budget / double(pixelSizes.size());
        // The callback can run after this call has ended, so its flags are shared rather than
        // local. The set is held weakly, so a late callback does nothing once the set is gone.
        auto finished = std::make_shared<bool>(false);
        auto submitted = std::make_shared<GpuFrameId>(0);
        std::weak_ptr<std::set<GpuFrameId>> unfinished = m_unfinished;
        const std::optional<GpuFrameId> frame = encode(params, ring.front(), [finished, submitted, unfinished](GpuCompletion) {
            *finished = true;
            if (auto frames = unfinished.lock())
                frames->erase(*submitted);
        });
        if (frame) {
            *submitted = *frame;
            // A frame may finish before its id is stored or just after the wait runs out. Without
            // the check of the flag, its id could be inserted after the callback had tried to
            // erase it, and would stay in the set.
            if (!wait(*frame, share) && !*finished)
                m_unfinished->insert(*frame);
        }
        rings.push_back(std::move(ring));
    }
    for (GpuRing& ring : rings)
        returnSurfaces(std::move(ring), true);
}

// Does not wait for the result: callers either wait on the returned id or use the callback. An
// empty return means nothing was submitted.
std::optional<GpuFrameId> FXGPU::encode(const FXGPUFrameParams& params, const GpuSurface& target,
                                        std::function<void(GpuCompletion)> completed) {
    return m_device.submit(frameFor(params, target), std::move(completed));
}

void FXGPU::prepareWindow(std::uint32_t windowNumber, std::optional<FXGPUKind> kind) {
    // The driver's code depends on the program and the target's format, not its size, so a small target
    // serves; but copying a target into a window takes other code where its sides are powers of two, so
    // they are not, as a screen's are not.
    constexpr int width = 24, height = 15;
    // Without a kind, or when the target cannot be made, the window is still prepared, just
    // without a warm-up frame.
    const std::optional<GpuSurface> target = kind ? m_device.makeRenderTarget(width, height) : std::nullopt;
    std::optional<GpuFrame> warmUp;
    if (target) {
        FXGPUFrameParams params;
        params.kind = *kind;
        params.progress = 0.5;
        params.duration = 1;
        params.wake = {width / 2.0, height / 2.0};
        warmUp = frameFor(params, *target);
    }
    m_device.prepareWindow(windowNumber, warmUp);
    // Released only after the call above, because the warm-up frame refers to this target by id.
    if (target)
        m_device.releaseRenderTarget(target->id);
}

GpuFrame FXGPU::frameFor(const FXGPUFrameParams& params, const GpuSurface& target) const {
    GpuFrame frame;
    frame.target = target.id;
    GpuDraw screen;
    screen.program = m_screenPasses[std::size_t(params.kind)];
    // Replacing instead of blending keeps a reused target's earlier picture from showing through
    // the pass.
    screen.blend = GpuBlend::replace;
    screen.uniforms = fxUniformBlock(params, target.width, target.height);
    screen.texture = m_noise;
    screen.vertexCount = 3;
    frame.draws.push_back(screen);
    if (params.kind == FXGPUKind::snap || params.kind == FXGPUKind::burn) {
        // Copies the first draw to share its uniforms and noise texture. The specks come second so
        // that they land on top of the screen pass; those of snap cover it, those of burn add
        // light to it.
        GpuDraw specks = screen;
        specks.program = m_particles;
        specks.blend = params.kind == FXGPUKind::snap ? GpuBlend::premultipliedOver : GpuBlend::additive;
        specks.vertexCount = 6;
        specks.instanceCount = params.kind == FXGPUKind::snap ? fxshaders::snapInstances : fxshaders::burnInstances;
        frame.draws.push_back(specks);
    }
    return frame;
}

// Blocks until the picture is done. The target is kept for the next call and replaced only when
// the size changes, so a running sample of constant size does not make a new one per frame.
std::optional<Image> FXGPU::renderImage(const FXGPUFrameParams& params, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!m_imageTarget || m_imageTarget->width != width || m_imageTarget->height != height) {
        if (m_imageTarget)
            m_device.releaseRenderTarget(m_imageTarget->id);
        // If this fails the member is left empty, and the next call tries again.
        m_imageTarget = m_device.makeRenderTarget(width, height);
        if (!m_imageTarget)
            return std::nullopt;
    }
    const std::optional<GpuFrameId> frame = encode(params, *m_imageTarget, [](GpuCompletion) {});
    if (!frame)
        return std::nullopt;
    // No time limit is passed. A frame that did not complete is not read back, and the caller gets
    // no image.
    const std::optional<GpuCompletion> outcome = wait(*frame, std::nullopt);
    if (!outcome || !outcome->completed)
        return std::nullopt;
    return readBack(*m_imageTarget);
}

} // namespace nokto
