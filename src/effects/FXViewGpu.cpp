// The GPU frames of the effect view: the ring of surfaces, the paced frames with at most two in flight, the
// in-order presentation, the first and final frames that are waited for, the frame statistics, and the
// hand-back of the ring to the renderer's pool. Frames finish on the device while the main thread goes on;
// their completions come back on the main run loop.
#include "effects/FXView.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "effects/FXGPU.h"
#include "effects/ProgramGpuEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace nokto {

// What the frames in flight share with the view; it outlives the view while frames are in flight, so the
// ring still goes back to the pool when the last one completes.
struct FXView::GpuRun {
    std::weak_ptr<FXGPU> gpu;
    FXGPUKind kind = FXGPUKind::snap;
    GpuRing surfaces;
    std::size_t next = 0;
    int maxInflightSlots = 1;
    int freeSlots = 0;
    double pixelScale = 1;
    Size pixelSize;
    Point wake;
    Rect keepRect;

    std::uint64_t submittedSeq = 0;
    std::uint64_t presentedSeq = 0;
    int inflightCount = 0;
    std::set<GpuFrameId> inflight;
    std::optional<PanelShape> pendingMask;
    bool hasPendingMask = false;

    double execTotalMs = 0;
    double execMaxMs = 0;
    int execSamples = 0;
    Seconds lastCommitAt = 0;
    int commitGapCount = 0;
    double commitGapMaxMs = 0;
    int ticks = 0;

    bool threadRunning = false;
    bool ownsThreadSurfaces = false;
    bool threadFinished = false;
    bool windowStopped = false;
    bool recycled = false;
    bool stopped = false;

    GpuSurface takeNext() {
        const GpuSurface surface = surfaces[next];
        next = (next + 1) % surfaces.size();
        return surface;
    }

    void frameEnded(GpuFrameId frame) {
        inflightCount = std::max(inflightCount - 1, 0);
        inflight.erase(frame);
    }

    // The ring goes back once: after the window stopped, the frames' thread (when it used them) finished
    // and no frame is in flight.
    void recycle(bool finished, bool windowGone) {
        threadFinished = threadFinished || finished;
        windowStopped = windowStopped || windowGone;
        if (recycled || surfaces.empty() || !windowStopped || (ownsThreadSurfaces && !threadFinished) ||
            inflightCount != 0)
            return;
        recycled = true;
        if (std::shared_ptr<FXGPU> renderer = gpu.lock())
            renderer->returnSurfaces(surfaces, false);
    }
};

namespace {

// GPU pixels per view point: the backing scale, held within the longest side and the pixel budget.
double gpuPixelScaleFor(double backing, double width, double height, const Defaults& defaults) {
    const double w = std::max(width, 1.0), h = std::max(height, 1.0);
    const double maxSide = double(settings::fxGPUMaxSide.read(defaults));
    const double budget = effectiveFXGPUMaxPixels(defaults);
    return std::min({backing, maxSide / std::max(w, h), std::sqrt(budget / (w * h))});
}

} // namespace

void FXView::setUpGpu(ProgramGpuEffects& provider, const OverlayEffectRequest& request, double width, double height) {
    const std::optional<FXGPUKind> kind = gpuKind(m_effect);
    if (!kind)
        return;
    std::shared_ptr<FXGPU> gpu = provider.sharedRef();
    if (!gpu)
        return;
    const double scale = gpuPixelScaleFor(m_nativeBackingScale, width, height, m_defaults);
    if (!(scale > 0))
        return;
    const int pw = int(std::ceil(scale * width)), ph = int(std::ceil(scale * height));
    GpuRing ring = gpu->takeSurfaces(pw, ph);
    if (ring.empty())
        return;
    auto run = std::make_shared<GpuRun>();
    run->gpu = gpu;
    run->kind = *kind;
    run->surfaces = std::move(ring);
    run->maxInflightSlots = run->surfaces.size() >= 3 ? int(run->surfaces.size()) - 1 : 1;
    run->freeSlots = run->maxInflightSlots;
    run->pixelScale = scale;
    run->pixelSize = {double(pw), double(ph)};
    run->wake = {request.wakePoint.x * scale, request.wakePoint.y * scale};
    run->keepRect = {request.gpuKeepRect.x * scale, request.gpuKeepRect.y * scale, request.gpuKeepRect.width * scale,
                     request.gpuKeepRect.height * scale};
    m_gpuRun = std::move(run);
}

void FXView::releaseGpu() {
    if (!m_gpuRun)
        return;
    if (m_output.surfacesDone)
        m_output.surfacesDone();
    // A view released while its frames ran ends them; the ring goes back once none is in flight.
    m_gpuRun->stopped = true;
    m_gpuRun->threadRunning = false;
    m_gpuRun->recycle(true, true);
}

std::optional<Size> FXView::surfacePixelSize() const {
    if (!m_gpuRun)
        return std::nullopt;
    return m_gpuRun->pixelSize;
}

int FXView::gpuTicks() const { return m_gpuRun ? m_gpuRun->ticks : 0; }
int FXView::gpuInflight() const { return m_gpuRun ? m_gpuRun->inflightCount : 0; }
int FXView::gpuLateFrames() const { return m_gpuRun ? m_gpuRun->commitGapCount : 0; }
std::uint64_t FXView::gpuPresentedSeq() const { return m_gpuRun ? m_gpuRun->presentedSeq : 0; }
bool FXView::surfacesReturned() const { return m_gpuRun && m_gpuRun->recycled; }
double FXView::gpuPixelScale() const { return m_gpuRun ? m_gpuRun->pixelScale : 1.0; }

void FXView::setGpuKeepRect(const Rect& r) {
    if (!m_gpuRun)
        return;
    const double k = m_gpuRun->pixelScale;
    m_gpuRun->keepRect = {r.x * k, r.y * k, r.width * k, r.height * k};
}

bool FXView::holdMaskForNextGpuFrame(PanelShape mask) {
    if (!m_gpuRun || !m_gpuRun->threadRunning || m_stopped)
        return false;
    m_gpuRun->pendingMask = std::move(mask);
    m_gpuRun->hasPendingMask = true;
    return true;
}

FXGPUFrameParams FXView::gpuParams(double progress, Seconds time) const {
    FXGPUFrameParams params;
    params.kind = m_gpuRun->kind;
    params.dark = m_phase == EffectDraw::Phase::dark;
    params.progress = progress;
    params.elapsed = std::max(time - m_start, 0.0);
    params.duration = m_duration;
    params.wake = m_gpuRun->wake;
    params.keepRect = m_gpuRun->keepRect;
    params.windowTransition = m_area == EffectArea::windowTransition;
    return params;
}

// The first frame: at progress 0 nothing needs the GPU (clear going dark, black waking); later, one frame
// waited for at most 0.2 s.
void FXView::renderFirstGpuFrame(double progress, Seconds time) {
    if (progress <= 0.001) {
        const bool black = m_phase == EffectDraw::Phase::light;
        present(Image(1, 1, black ? packArgb(255, 0, 0, 0) : 0u));
        return;
    }
    if (std::optional<GpuSurface> surface = renderGPUFrameSync(0.2, progress, time))
        presentGPUFrame(*surface, ++m_gpuRun->submittedSeq);
}

void FXView::startGpuLink() {
    m_gpuRun->ownsThreadSurfaces = true;
    m_gpuRun->threadRunning = true;
}

void FXView::gpuStep(Seconds frameTime) {
    if (m_stopped || !m_linked) {
        endLink();
        endGpuThread();
        return;
    }
    const Seconds now = m_clock.uptime();
    // The refresh's own time when it lies just ahead, else now.
    const Seconds f = (frameTime >= now && frameTime - now < 0.1) ? frameTime : now;
    const double p = m_duration > 0 ? std::clamp((f - m_start) / m_duration, 0.0, 1.0) : 1.0;
    if (p < 1 - 1e-9) {
        if (!paced(f))
            return;
        ++m_gpuRun->ticks;
        encodeGPUFrame(p, f);
        return;
    }
    ++m_gpuRun->ticks;
    endLink();
    finishGpuFrames(f);
}

void FXView::encodeGPUFrame(double progress, Seconds time) {
    GpuRun& run = *m_gpuRun;
    std::shared_ptr<FXGPU> gpu = run.gpu.lock();
    // A late frame is dropped, never queued: with both slots taken this refresh draws nothing.
    if (!gpu || run.freeSlots == 0)
        return;
    --run.freeSlots;
    const GpuSurface surface = run.takeNext();
    if (run.stopped) {
        ++run.freeSlots;
        return;
    }
    const std::uint64_t sequence = ++run.submittedSeq;
    ++run.inflightCount;
    std::shared_ptr<GpuRun> shared = m_gpuRun;
    std::weak_ptr<bool> alive = m_alive;
    auto frameId = std::make_shared<GpuFrameId>(0);
    const std::optional<GpuFrameId> frame =
        gpu->encode(gpuParams(progress, time), surface, [this, shared, alive, surface, sequence, frameId](GpuCompletion outcome) {
            GpuRun& r = *shared;
            if (outcome.gpuMilliseconds > 0) {
                r.execTotalMs += outcome.gpuMilliseconds;
                r.execMaxMs = std::max(r.execMaxMs, outcome.gpuMilliseconds);
                ++r.execSamples;
            }
            const bool show = r.threadRunning && !r.stopped;
            r.frameEnded(*frameId);
            if (outcome.completed && show && alive.lock())
                presentGPUFrame(surface, sequence);
            r.recycle(false, false);
            ++r.freeSlots;
        });
    if (!frame) {
        run.inflightCount = std::max(run.inflightCount - 1, 0);
        ++run.freeSlots;
        run.recycle(false, false);
        return;
    }
    *frameId = *frame;
    run.inflight.insert(*frame);
}

std::optional<GpuSurface> FXView::renderGPUFrameSync(std::optional<Seconds> timeout, double progress, Seconds time) {
    GpuRun& run = *m_gpuRun;
    std::shared_ptr<FXGPU> gpu = run.gpu.lock();
    if (!gpu)
        return std::nullopt;
    const GpuSurface surface = run.takeNext();
    if (run.stopped)
        return std::nullopt;
    ++run.inflightCount;
    std::shared_ptr<GpuRun> shared = m_gpuRun;
    auto frameId = std::make_shared<GpuFrameId>(0);
    FXGPUFrameParams params = gpuParams(progress, time);
    params.elapsed = time - m_start;
    const std::optional<GpuFrameId> frame = gpu->encode(params, surface, [shared, frameId](GpuCompletion) {
        shared->frameEnded(*frameId);
        shared->recycle(false, false);
    });
    if (!frame) {
        run.inflightCount = std::max(run.inflightCount - 1, 0);
        run.recycle(false, false);
        return std::nullopt;
    }
    *frameId = *frame;
    run.inflight.insert(*frame);
    const std::optional<GpuCompletion> outcome = gpu->wait(*frame, timeout);
    if (!outcome || !outcome->completed)
        return std::nullopt;
    return surface;
}

// Progress reached 1: the frames in flight are waited for (at most 0.25 s each), the final frame is rendered
// and shown, and the completion follows on the main queue.
void FXView::finishGpuFrames(Seconds time) {
    GpuRun& run = *m_gpuRun;
    if (std::shared_ptr<FXGPU> gpu = run.gpu.lock()) {
        const std::vector<GpuFrameId> busy(run.inflight.begin(), run.inflight.end());
        for (GpuFrameId frame : busy)
            if (run.inflight.count(frame) && !gpu->wait(frame, 0.25))
                break;
    }
    if (!run.stopped)
        if (std::optional<GpuSurface> surface = renderGPUFrameSync(0.25, 1, time)) {
            const std::uint64_t sequence = ++run.submittedSeq;
            if (m_phase == EffectDraw::Phase::dark)
                m_reachedDarkEnd = true;
            presentGPUFrame(*surface, sequence);
        }
    const int ticks = run.ticks;
    endGpuThread();
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive, ticks] {
        if (alive.lock())
            finishGPURun(ticks);
    });
}

// The frames' thread has ended: a mask still waiting is applied now, and the ring may go back.
void FXView::endGpuThread() {
    GpuRun& run = *m_gpuRun;
    if (!run.threadRunning)
        return;
    run.threadRunning = false;
    if (run.hasPendingMask && !m_stopped) {
        m_mask = std::move(run.pendingMask);
        if (m_output.maskChanged)
            m_output.maskChanged(m_mask);
    }
    run.pendingMask.reset();
    run.hasPendingMask = false;
    run.recycle(true, false);
}

void FXView::finishGPURun(int ticks) {
    if (m_stopped)
        return;
    const int shown = m_framesCount;
    if (shown + 2 < ticks)
        logLine("effect " + std::string(rawValue(m_effect)) + ": " + std::to_string(ticks) + " refreshes, " +
                std::to_string(shown) + " frames shown");
    std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(); // may destroy this view: nothing follows
}

void FXView::presentGPUFrame(const GpuSurface& surface, std::uint64_t sequence) {
    if (!m_gpuRun || m_stopped)
        return;
    GpuRun& run = *m_gpuRun;
    // An older frame that finished after a newer one was shown is dropped.
    if (sequence != 0 && sequence < run.presentedSeq)
        return;
    run.presentedSeq = std::max(run.presentedSeq, sequence);
    const Seconds now = m_clock.uptime();
    if (run.lastCommitAt > 0) {
        const double gap = (now - run.lastCommitAt) * 1000;
        run.commitGapMaxMs = std::max(run.commitGapMaxMs, gap);
        const double bound = m_targetFPS >= 90 ? 11.5 : 1000.0 / std::max(double(m_targetFPS), 24.0) * 1.4;
        if (gap > bound)
            ++run.commitGapCount;
    }
    run.lastCommitAt = now;
    // The mask change and the frame it goes with appear together.
    if (run.hasPendingMask) {
        m_mask = std::move(run.pendingMask);
        run.pendingMask.reset();
        run.hasPendingMask = false;
        if (m_output.maskChanged)
            m_output.maskChanged(m_mask);
    }
    // Straight into the window where the device can; else through a picture read back from the surface.
    if (m_output.showSurface && m_output.showSurface(surface)) {
        ++m_framesCount;
        return;
    }
    std::optional<Image> image;
    if (std::shared_ptr<FXGPU> gpu = run.gpu.lock())
        image = gpu->readBack(surface);
    if (image)
        present(std::move(*image));
    else
        ++m_framesCount;
}

void FXView::stopGpu() {
    if (!m_gpuRun)
        return;
    if (m_output.surfacesDone)
        m_output.surfacesDone();
    m_gpuRun->stopped = true;
    m_gpuRun->pendingMask.reset();
    m_gpuRun->hasPendingMask = false;
    endGpuThread();
    m_gpuRun->recycle(false, true);
}

std::string FXView::statsText() const {
    if (!m_gpuRun || m_gpuRun->execSamples < 1)
        return {};
    const GpuRun& r = *m_gpuRun;
    char text[160];
    std::snprintf(text, sizeof text, ", gpu %.2f/%.2fms, gaps %d (max %.1fms), mask %s",
                  r.execTotalMs / r.execSamples, r.execMaxMs, r.commitGapCount, r.commitGapMaxMs,
                  m_mask ? "yes" : "no");
    return text;
}

} // namespace nokto
