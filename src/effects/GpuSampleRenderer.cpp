#include "effects/GpuSampleRenderer.h"

#include "common/Log.h"
#include "effects/Canvas.h"
#include "effects/EffectSample.h"
#include "effects/FXGPU.h"
#include "effects/GpuSampleRing.h"
#include "effects/SampleDesktopDrawing.h"
#include "platform/WorkerThread.h"

#include <algorithm>
#include <mutex>

namespace nokto {

// One start of the render thread, shared by the main thread, the thread's work and the hand-over; it may
// outlive the renderer while the thread is busy.
struct GpuSampleRenderer::Run {
    // The thread's handle, not owned here: what holds the run last may be the thread itself.
    WorkerThread* thread = nullptr;
    std::shared_ptr<Stats> stats;

    // Guards the fields below; never held while calling the device or handing over.
    mutable std::mutex lock;
    bool stopped = false;
    bool inFlight = false;
    // The thread ran its last item.
    bool ended = false;
    // The main thread let go of the handle while the thread still ran: the thread hands it back at its end.
    bool abandoned = false;
    std::vector<GpuSurface> ringShown;

    // The thread's own.
    GpuSampleRing ring;
    // The renderer whose device this thread draws with, and one whose device would not take it.
    std::shared_ptr<FXGPU> attachedTo;
    std::weak_ptr<FXGPU> refused;
    Image foreground;

    bool isStopped() const {
        std::lock_guard hold(lock);
        return stopped;
    }

    std::optional<Frame> render(const Job& job) {
        if (isStopped())
            return std::nullopt;
        // The GPU works on the effect while the foreground is drawn here.
        const std::shared_ptr<FXGPU> gpu = job.effect ? drawingWith(job.gpu) : nullptr;
        std::optional<GpuSampleRing::Submitted> submitted;
        if (gpu) {
            submitted = ring.submit(gpu, *job.effect, job.effectWidth, job.effectHeight);
            showRing();
        }
        Frame frame;
        frame.black = job.black;
        frame.foreground = drawForeground(job);
        if (submitted)
            frame.effect = GpuSampleRing::collect(*gpu, *submitted);
        return frame;
    }

    std::shared_ptr<FXGPU> drawingWith(const std::shared_ptr<FXGPU>& gpu) {
        if (!gpu || gpu == attachedTo)
            return attachedTo;
        if (refused.lock() == gpu)
            return nullptr;
        detach();
        if (!gpu->attachThread(*thread)) {
            refused = gpu;
            logLine("effect sample: no drawing context on its render thread");
            return nullptr;
        }
        attachedTo = gpu;
        return gpu;
    }

    // The bitmap is made once per size and drawn afresh for each frame; the frame takes a copy.
    Image drawForeground(const Job& job) {
        const int w = std::max(job.foregroundWidth, 1), h = std::max(job.foregroundHeight, 1);
        if (foreground.width != w || foreground.height != h) {
            foreground = Image(w, h, 0);
            ++stats->foregroundBitmapsMade;
        }
        Canvas canvas(foreground);
        canvas.clear();
        canvas.scaleBy(job.scale);
        drawSampleForeground(canvas, job.width, job.height, job.loopTime, job.runningTime, EffectSample::leadIn,
                             EffectSample::hold, job.darkLength);
        return foreground;
    }

    void showRing() {
        std::lock_guard hold(lock);
        ringShown = ring.surfaces();
    }

    void detach() {
        ring.stop();
        if (attachedTo)
            attachedTo->detachThread();
        attachedTo.reset();
    }

    // The thread's last item: it lets go of what it drew with, then of its handle when the main thread no
    // longer waits to.
    void end(RunLoop& mainLoop) {
        detach();
        foreground = Image();
        bool handBack = false;
        {
            std::lock_guard hold(lock);
            ended = true;
            handBack = abandoned;
        }
        if (handBack)
            mainLoop.post([handle = thread] { delete handle; });
    }

    // On the main thread, after the thread was told to stop: true when it has ended, so the handle may go
    // now; else the thread hands it back when it ends.
    bool letGo() {
        std::lock_guard hold(lock);
        abandoned = !ended;
        return ended;
    }
};

GpuSampleRenderer::GpuSampleRenderer(RunLoop& mainLoop, std::function<void(Frame)> present)
    : m_loop(mainLoop), m_present(std::move(present)) {}

GpuSampleRenderer::~GpuSampleRenderer() { stop(); }

void GpuSampleRenderer::start() {
    if (m_run)
        return;
    m_run = std::make_shared<Run>();
    m_run->stats = m_stats;
    m_run->thread = m_loop.makeWorkerThread("umbrafold.sample.fx").release();
}

bool GpuSampleRenderer::request(Job job) {
    if (!m_run)
        return false;
    {
        std::lock_guard hold(m_run->lock);
        if (m_run->stopped || m_run->inFlight)
            return false;
        m_run->inFlight = true;
    }
    m_run->thread->post([run = m_run, job = std::move(job), loop = &m_loop, self = this,
                         alive = std::weak_ptr<bool>(m_alive)] {
        std::optional<Frame> frame = run->render(job);
        {
            std::lock_guard hold(run->lock);
            run->inFlight = false;
            if (run->stopped)
                frame.reset();
        }
        if (!frame)
            return;
        loop->post([run, self, alive, frame = std::make_shared<Frame>(std::move(*frame))] {
            if (alive.lock())
                self->deliver(run, std::move(*frame));
        });
    });
    return true;
}

void GpuSampleRenderer::deliver(const std::shared_ptr<Run>& run, Frame frame) {
    if (run == m_run && !run->isStopped())
        m_present(std::move(frame));
}

void GpuSampleRenderer::stop() {
    if (!m_run)
        return;
    const std::shared_ptr<Run> run = std::move(m_run);
    {
        std::lock_guard hold(run->lock);
        run->stopped = true;
        run->ringShown.clear();
    }
    // Nothing here waits for the thread: one held up by the device ends whenever the device lets it.
    WorkerThread* thread = run->thread;
    thread->stop([run, loop = &m_loop] { run->end(*loop); });
    if (run->letGo())
        delete thread;
}

bool GpuSampleRenderer::inFlight() const {
    if (!m_run)
        return false;
    std::lock_guard hold(m_run->lock);
    return m_run->inFlight;
}

std::vector<GpuSurface> GpuSampleRenderer::ringSurfaces() const {
    if (!m_run)
        return {};
    std::lock_guard hold(m_run->lock);
    return m_run->ringShown;
}

} // namespace nokto
