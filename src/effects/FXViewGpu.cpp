// The GPU frames of the effect view: the ring of surfaces, the effect thread with its own frame source and
// drawing context, the paced frames with at most two in flight, the in-order presentation from that thread,
// the first and final frames that are waited for, the frame statistics, and the hand-back of the ring to the
// renderer's pool. What belongs to the main thread (the panel's picture and mask, the completion, the pool)
// is handed to it; the view waits for its thread before it goes.
#include "effects/FXView.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "effects/FXGPU.h"
#include "effects/ProgramGpuEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

namespace nokto {

// What the view, its effect thread and the frames in flight share; it outlives the view while frames are in
// flight, so the ring still goes back to the pool when the last one completes.
struct FXView::GpuRun {
    // Fixed on the main thread before the frames start.
    std::weak_ptr<FXGPU> gpu;
    RunLoop* mainLoop = nullptr;
    FXGPUKind kind = FXGPUKind::snap;
    GpuRing surfaces;
    int maxInflightSlots = 1;
    double pixelScale = 1;
    Size pixelSize;
    Point wake;

    // The effect thread's own.
    std::unique_ptr<FrameSource> link;
    bool attached = false;

    // Guards everything below; held while a frame is shown, so a stop on the main thread comes wholly
    // before or after it. Never held while calling into the pool or waiting for the GPU.
    std::mutex lock;
    std::size_t next = 0;
    int freeSlots = 0;
    Rect keepRect;
    std::uint64_t submittedSeq = 0;
    std::uint64_t presentedSeq = 0;
    int inflightCount = 0;
    std::set<GpuFrameId> inflight;
    std::optional<PanelShape> pendingMask;
    bool hasPendingMask = false;
    bool reachedDarkEnd = false;
    // Frames shown straight in the window (those read back count as the view's pictures).
    int framesShown = 0;
    // When the first GPU frame had gone to the window, for the log: how late the effect's first drawn frame
    // came.
    Seconds firstShownAt = 0;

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

    // With the lock held.
    GpuSurface takeNext() {
        const GpuSurface surface = surfaces[next];
        next = (next + 1) % surfaces.size();
        return surface;
    }

    // With the lock held, once a frame has gone to the window (or been read back for it).
    void noteShown(Seconds now) {
        if (firstShownAt <= 0)
            firstShownAt = now;
    }

    // With the lock held.
    void frameEnded(GpuFrameId frame) {
        inflightCount = std::max(inflightCount - 1, 0);
        inflight.erase(frame);
    }

    bool isStopped() {
        std::lock_guard hold(lock);
        return stopped;
    }

    // The ring goes back once: after the window stopped, the effect thread (when it used them) ended and no
    // frame is in flight. The pool is the main thread's, so the ring is handed to it.
    void recycle(bool finished, bool windowGone) {
        {
            std::lock_guard hold(lock);
            threadFinished = threadFinished || finished;
            windowStopped = windowStopped || windowGone;
            if (recycled || surfaces.empty() || !windowStopped || (ownsThreadSurfaces && !threadFinished) ||
                inflightCount != 0)
                return;
            recycled = true;
        }
        auto giveBack = [renderer = gpu, ring = surfaces] {
            if (std::shared_ptr<FXGPU> r = renderer.lock())
                r->returnSurfaces(ring, false);
        };
        if (mainLoop->isMainThread())
            giveBack();
        else
            mainLoop->post(std::move(giveBack));
    }
};

namespace {

// How long the effect thread waits for its first frame; one not done by then is shown when found done.
constexpr Seconds firstFrameWait = 0.1;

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
    run->mainLoop = &m_runLoop;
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
    // A view released while its frames ran ends them and waits for its thread; the ring goes back once none
    // is in flight.
    haltGpuFrames();
    endGpuThread();
    m_gpuThread.reset();
    m_gpuRun->recycle(false, true);
}

std::optional<Size> FXView::surfacePixelSize() const {
    if (!m_gpuRun)
        return std::nullopt;
    return m_gpuRun->pixelSize;
}

namespace {

template <typename Field>
Field readLocked(std::mutex& lock, const Field& field) {
    std::lock_guard hold(lock);
    return field;
}

} // namespace

int FXView::framesCount() const {
    return m_framesCount + (m_gpuRun ? readLocked(m_gpuRun->lock, m_gpuRun->framesShown) : 0);
}
int FXView::gpuTicks() const { return m_gpuRun ? readLocked(m_gpuRun->lock, m_gpuRun->ticks) : 0; }
int FXView::gpuInflight() const { return m_gpuRun ? readLocked(m_gpuRun->lock, m_gpuRun->inflightCount) : 0; }
int FXView::gpuLateFrames() const { return m_gpuRun ? readLocked(m_gpuRun->lock, m_gpuRun->commitGapCount) : 0; }
std::uint64_t FXView::gpuPresentedSeq() const {
    return m_gpuRun ? readLocked(m_gpuRun->lock, m_gpuRun->presentedSeq) : 0;
}
bool FXView::surfacesReturned() const { return m_gpuRun && readLocked(m_gpuRun->lock, m_gpuRun->recycled); }
double FXView::gpuPixelScale() const { return m_gpuRun ? m_gpuRun->pixelScale : 1.0; }

void FXView::setGpuKeepRect(const Rect& r) {
    if (!m_gpuRun)
        return;
    const double k = m_gpuRun->pixelScale;
    std::lock_guard hold(m_gpuRun->lock);
    m_gpuRun->keepRect = {r.x * k, r.y * k, r.width * k, r.height * k};
}

bool FXView::holdMaskForNextGpuFrame(PanelShape mask) {
    if (!m_gpuRun || m_stopped)
        return false;
    std::lock_guard hold(m_gpuRun->lock);
    if (!m_gpuRun->threadRunning || m_gpuRun->stopped)
        return false;
    m_gpuRun->pendingMask = std::move(mask);
    m_gpuRun->hasPendingMask = true;
    return true;
}

void FXView::onMain(std::function<void()> work) {
    if (m_runLoop.isMainThread()) {
        work();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([alive, work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

// With the run's lock held (it reads the keep rectangle).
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

// The first frame, on the main thread: at progress 0 nothing needs the GPU (clear going dark, black waking);
// later, one frame waited for at most 0.2 s.
void FXView::renderFirstGpuFrame(double progress, Seconds time) {
    if (progress <= 0.001) {
        const bool black = m_phase == EffectDraw::Phase::light;
        present(Image(1, 1, black ? packArgb(255, 0, 0, 0) : 0u));
        return;
    }
    if (std::optional<GpuSurface> surface = renderGPUFrameSync(0.2, progress, time))
        presentGPUFrame(*surface, readLocked(m_gpuRun->lock, ++m_gpuRun->submittedSeq));
}

// The effect thread starts; its frame source and its drawing context are made on it.
void FXView::startGpuLink() {
    {
        std::lock_guard hold(m_gpuRun->lock);
        m_gpuRun->ownsThreadSurfaces = true;
        m_gpuRun->threadRunning = true;
    }
    m_gpuThread = m_runLoop.makeWorkerThread("umbrafold.fx");
    m_gpuThread->post([this] { runGpuThread(); });
}

// On the effect thread. The view waits for the thread before it goes, so the thread may use it.
void FXView::runGpuThread() {
    GpuRun& run = *m_gpuRun;
    if (run.isStopped())
        return;
    const std::shared_ptr<FXGPU> gpu = run.gpu.lock();
    run.attached = gpu && gpu->attachThread(*m_gpuThread);
    if (!run.attached)
        logLine("effect " + std::string(rawValue(m_effect)) + ": no drawing context on the effect thread");
    run.link = m_gpuThread->makeFrameSource(m_linkRange.preferred);
    run.link->start([this](Seconds frameTime) { gpuStep(frameTime); });
    // The first frame is drawn as soon as the thread can draw, not one paced period later: the link's
    // refreshes pace the ones that follow it.
    gpuStep(m_clock.uptime());
}

void FXView::gpuStep(Seconds frameTime) {
    GpuRun& run = *m_gpuRun;
    if (run.isStopped()) {
        run.link->stop();
        return;
    }
    const Seconds now = m_clock.uptime();
    // The refresh's own time when it lies just ahead, else now.
    const Seconds f = (frameTime >= now && frameTime - now < 0.1) ? frameTime : now;
    const double p = m_duration > 0 ? std::clamp((f - m_start) / m_duration, 0.0, 1.0) : 1.0;
    if (p < 1 - 1e-9) {
        if (!paced(f))
            return;
        {
            std::lock_guard hold(run.lock);
            ++run.ticks;
        }
        encodeGPUFrame(p, f);
        return;
    }
    {
        std::lock_guard hold(run.lock);
        ++run.ticks;
    }
    run.link->stop();
    finishGpuFrames(f);
}

void FXView::encodeGPUFrame(double progress, Seconds time) {
    GpuRun& run = *m_gpuRun;
    std::shared_ptr<FXGPU> gpu = run.gpu.lock();
    if (!gpu)
        return;
    GpuSurface surface;
    std::uint64_t sequence = 0;
    FXGPUFrameParams params;
    {
        std::lock_guard hold(run.lock);
        // A late frame is dropped, never queued: with both slots taken this refresh draws nothing.
        if (run.freeSlots == 0 || run.stopped)
            return;
        --run.freeSlots;
        surface = run.takeNext();
        sequence = ++run.submittedSeq;
        ++run.inflightCount;
        params = gpuParams(progress, time);
    }
    std::shared_ptr<GpuRun> shared = m_gpuRun;
    std::weak_ptr<bool> alive = m_alive;
    auto frameId = std::make_shared<GpuFrameId>(0);
    const std::optional<GpuFrameId> frame =
        gpu->encode(params, surface, [this, shared, alive, surface, sequence, frameId](GpuCompletion outcome) {
            GpuRun& r = *shared;
            bool show = false;
            {
                std::lock_guard hold(r.lock);
                if (outcome.gpuMilliseconds > 0) {
                    r.execTotalMs += outcome.gpuMilliseconds;
                    r.execMaxMs = std::max(r.execMaxMs, outcome.gpuMilliseconds);
                    ++r.execSamples;
                }
                show = r.threadRunning && !r.stopped;
                r.frameEnded(*frameId);
            }
            if (outcome.completed && show && alive.lock())
                presentGPUFrame(surface, sequence);
            r.recycle(false, false);
            // The slot comes back once the frame is on screen, so its surface is not drawn into meanwhile.
            std::lock_guard hold(r.lock);
            ++r.freeSlots;
        });
    if (!frame) {
        {
            std::lock_guard hold(run.lock);
            run.inflightCount = std::max(run.inflightCount - 1, 0);
            ++run.freeSlots;
        }
        run.recycle(false, false);
        return;
    }
    bool first = false;
    {
        std::lock_guard hold(run.lock);
        *frameId = *frame;
        run.inflight.insert(*frame);
        first = run.firstShownAt <= 0;
    }
    // Until the first frame is shown the thread has nothing else to do: it waits for it and shows it at
    // once, rather than finding it done at the next look at the frames in flight.
    if (first)
        gpu->wait(*frame, firstFrameWait);
}

std::optional<GpuSurface> FXView::renderGPUFrameSync(std::optional<Seconds> timeout, double progress, Seconds time) {
    GpuRun& run = *m_gpuRun;
    std::shared_ptr<FXGPU> gpu = run.gpu.lock();
    if (!gpu)
        return std::nullopt;
    GpuSurface surface;
    FXGPUFrameParams params;
    {
        std::lock_guard hold(run.lock);
        surface = run.takeNext();
        if (run.stopped)
            return std::nullopt;
        ++run.inflightCount;
        params = gpuParams(progress, time);
    }
    params.elapsed = time - m_start;
    std::shared_ptr<GpuRun> shared = m_gpuRun;
    auto frameId = std::make_shared<GpuFrameId>(0);
    const std::optional<GpuFrameId> frame = gpu->encode(params, surface, [shared, frameId](GpuCompletion) {
        {
            std::lock_guard hold(shared->lock);
            shared->frameEnded(*frameId);
        }
        shared->recycle(false, false);
    });
    if (!frame) {
        {
            std::lock_guard hold(run.lock);
            run.inflightCount = std::max(run.inflightCount - 1, 0);
        }
        run.recycle(false, false);
        return std::nullopt;
    }
    {
        std::lock_guard hold(run.lock);
        *frameId = *frame;
        run.inflight.insert(*frame);
    }
    const std::optional<GpuCompletion> outcome = gpu->wait(*frame, timeout);
    if (!outcome || !outcome->completed)
        return std::nullopt;
    return surface;
}

// On the effect thread, progress reached 1: the frames in flight are waited for (at most 0.25 s each), the
// final frame is rendered and shown, the completion follows on the main thread and the thread ends.
void FXView::finishGpuFrames(Seconds time) {
    GpuRun& run = *m_gpuRun;
    if (std::shared_ptr<FXGPU> gpu = run.gpu.lock()) {
        std::vector<GpuFrameId> busy;
        {
            std::lock_guard hold(run.lock);
            busy.assign(run.inflight.begin(), run.inflight.end());
        }
        for (GpuFrameId frame : busy) {
            bool stillBusy = false;
            {
                std::lock_guard hold(run.lock);
                stillBusy = run.inflight.count(frame) != 0;
            }
            if (stillBusy && !gpu->wait(frame, 0.25))
                break;
        }
    }
    if (!run.isStopped())
        if (std::optional<GpuSurface> surface = renderGPUFrameSync(0.25, 1, time)) {
            std::uint64_t sequence = 0;
            {
                std::lock_guard hold(run.lock);
                sequence = ++run.submittedSeq;
                if (m_phase == EffectDraw::Phase::dark)
                    run.reachedDarkEnd = true;
            }
            presentGPUFrame(*surface, sequence);
        }
    const int ticks = readLocked(run.lock, run.ticks);
    endGpuThread();
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive, ticks] {
        if (alive.lock())
            finishGPURun(ticks);
    });
}

// Ends the effect thread, from it or from the main thread. Its final work lets go of the frame source and
// the drawing context (frames still in flight finish first), hands a mask still waiting to the main thread
// and lets the ring go back. It may run after the view is gone, so it holds only what it shares.
void FXView::endGpuThread() {
    if (!m_gpuThread)
        return;
    std::shared_ptr<GpuRun> run = m_gpuRun;
    std::weak_ptr<bool> alive = m_alive;
    m_gpuThread->stop([this, run, alive] {
        run->link.reset();
        if (run->attached)
            if (std::shared_ptr<FXGPU> gpu = run->gpu.lock())
                gpu->detachThread();
        std::optional<PanelShape> mask;
        bool hasMask = false;
        {
            std::lock_guard hold(run->lock);
            run->threadRunning = false;
            hasMask = run->hasPendingMask && !run->stopped;
            mask = std::move(run->pendingMask);
            run->pendingMask.reset();
            run->hasPendingMask = false;
        }
        if (hasMask)
            run->mainLoop->post([this, alive, mask] {
                if (!alive.lock() || m_stopped)
                    return;
                m_mask = mask;
                if (m_output.maskChanged)
                    m_output.maskChanged(m_mask);
            });
        run->recycle(true, false);
    });
}

void FXView::finishGPURun(int ticks) {
    if (m_stopped)
        return;
    m_linked = false;
    const int shown = framesCount();
    if (shown + 2 < ticks)
        logLine("effect " + std::string(rawValue(m_effect)) + ": " + std::to_string(ticks) + " refreshes, " +
                std::to_string(shown) + " frames shown");
    std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(); // may destroy this view: nothing follows
}

// On the effect thread (or the main thread for the first frame).
void FXView::presentGPUFrame(const GpuSurface& surface, std::uint64_t sequence) {
    if (!m_gpuRun)
        return;
    GpuRun& run = *m_gpuRun;
    std::unique_lock hold(run.lock);
    // An older frame that finished after a newer one was shown is dropped.
    if (run.stopped || (sequence != 0 && sequence < run.presentedSeq))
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
    if (!run.hasPendingMask) {
        showGpuSurface(surface);
        run.noteShown(m_clock.uptime());
        return;
    }
    // The mask is the main thread's: the frame that goes with it is shown there, together with it, unless a
    // newer frame was shown meanwhile.
    std::optional<PanelShape> mask = std::move(run.pendingMask);
    run.pendingMask.reset();
    run.hasPendingMask = false;
    hold.unlock();
    onMain([this, surface, sequence, mask = std::move(mask)] {
        if (m_stopped)
            return;
        m_mask = mask;
        if (m_output.maskChanged)
            m_output.maskChanged(m_mask);
        std::lock_guard shown(m_gpuRun->lock);
        if (!m_gpuRun->stopped && sequence >= m_gpuRun->presentedSeq) {
            showGpuSurface(surface);
            m_gpuRun->noteShown(m_clock.uptime());
        }
    });
}

// With the run's lock held. Straight into the window where the device can; else a picture read back from
// the surface goes to the main thread.
void FXView::showGpuSurface(const GpuSurface& surface) {
    GpuRun& run = *m_gpuRun;
    if (m_output.showSurface && m_output.showSurface(surface)) {
        ++run.framesShown;
        return;
    }
    std::optional<Image> image;
    if (std::shared_ptr<FXGPU> gpu = run.gpu.lock())
        image = gpu->readBack(surface);
    if (!image) {
        ++run.framesShown;
        return;
    }
    auto picture = std::make_shared<Image>(std::move(*image));
    onMain([this, picture] { present(std::move(*picture)); });
}

bool FXView::haltGpuFrames() {
    if (!m_gpuRun)
        return false;
    std::lock_guard hold(m_gpuRun->lock);
    m_gpuRun->stopped = true;
    m_gpuRun->pendingMask.reset();
    m_gpuRun->hasPendingMask = false;
    return m_gpuRun->reachedDarkEnd;
}

void FXView::stopGpu() {
    if (!m_gpuRun)
        return;
    if (m_output.surfacesDone)
        m_output.surfacesDone();
    endGpuThread();
    m_gpuRun->recycle(false, true);
}

std::string FXView::statsText() const {
    if (!m_gpuRun)
        return {};
    GpuRun& r = *m_gpuRun;
    std::lock_guard hold(r.lock);
    if (r.execSamples < 1)
        return {};
    char text[200];
    std::snprintf(text, sizeof text, ", gpu %.2f/%.2fms, gaps %d (max %.1fms), mask %s",
                  r.execTotalMs / r.execSamples, r.execMaxMs, r.commitGapCount, r.commitGapMaxMs,
                  m_mask ? "yes" : "no");
    std::string stats = text;
    // From the view being made (the effect's first step on the main thread) to its first GPU frame shown.
    if (r.firstShownAt > 0) {
        std::snprintf(text, sizeof text, ", first GPU frame %.1fms", (r.firstShownAt - m_madeAt) * 1000);
        stats += text;
    }
    return stats;
}

} // namespace nokto
