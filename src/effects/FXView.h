#pragma once

#include "effects/EffectDraw.h"
#include "effects/FXGPUFrameParams.h"
#include "effects/GpuSurfacePool.h"
#include "common/WakeEffect.h"
#include "overlay/OverlayEffectView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Drawing.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/WorkerThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

class FXGPU;
class ProgramGpuEffects;

// Plays one going-dark or waking effect over one screen, or over the area of one window transition.
//
// On the GPU path (a renderer exists, the effect has a GPU kind and a ring of three surfaces could be had)
// the frames run on an effect thread of their own, with its own frame source and drawing context, so neither
// a busy main thread nor a busy GPU stalls the effect: each paced refresh encodes a frame into the next
// surface of the ring without waiting, with at most two frames in flight; a finished frame is shown from
// that thread unless a newer one was shown first. The first frame (on the main thread) and the final frame
// are rendered and waited for. What belongs to the main thread (the panel's picture and mask, the
// completion, the pool) is handed back to it. The ring goes back to the renderer's pool once the view has
// stopped, the thread has ended and no frame is in flight.
//
// On the CPU path it draws each frame on the effect queue into a small bitmap, paced by the display. Either
// way it hands every finished frame to its output (to be stretched over the view's bounds) and calls its
// completion exactly once when the effect has run to its end. Once stopped it shows nothing more and never
// calls the completion.
//
// Calling order: construct, `setOutput`, `run`, `startDisplayLink`, any number of `updateKeepRects`, then
// either the completion or `stop`; the host then takes the view's panel down and releases the view (also
// from inside the completion).
class FXView final : public OverlayEffectView {
public:
    struct Services {
        RunLoop& runLoop;
        Clock& clock;
        const Screens& screens;
        const Defaults& defaults;
        // The GPU renderer; none draws every frame on the CPU.
        ProgramGpuEffects* gpu = nullptr;
    };

    // Where the view's pictures and its mask go; both are called on the main thread.
    struct Output {
        // A new picture for the whole view, stretched over its bounds (the bitmap may be smaller than the view).
        std::function<void(const Image&)> present;
        // The part of the view the pictures may cover changed; none = the whole view.
        std::function<void(const std::optional<PanelShape>&)> maskChanged;
        // Shows a finished GPU surface straight in the view's window, stretched over it; false when it cannot,
        // and the surface is read back and handed to `present` instead. Optional.
        std::function<bool(const GpuSurface&)> showSurface;
        // No more surfaces will be shown: what the window held for them may go. Optional.
        std::function<void()> surfacesDone;
    };

    // The frame-rate range asked of a display link.
    struct FrameRateRange {
        int minimum = 0;
        int maximum = 0;
        int preferred = 0;
        friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
    };

    // The view the overlay asks for; `request.panel` is not used here (see `overlayFactory`).
    FXView(Services services, const OverlayEffectRequest& request);
    ~FXView() override;
    FXView(const FXView&) = delete;
    FXView& operator=(const FXView&) = delete;

    void setOutput(Output output);

    // Sets the clock and the frame rate and shows the frame at progress 0; does not start the frames yet.
    // `done` runs at most once, on the main thread, after the last frame has been shown.
    void run(std::function<void()> done, Seconds start) override;
    // Restarts the clock at `time` and starts the display-paced frames.
    void startDisplayLink(Seconds time) override;
    // Replaces the mask while the effect plays (rectangles and corner pieces in view points, bottom-left
    // origin); `gpuKeepRect` none keeps the current one.
    void updateKeepRects(const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels,
                         std::optional<Rect> gpuKeepRect) override;
    // Stops at once, idempotent: no more frames, the completion is dropped, and the view shows its resting
    // picture (black when a going-dark effect had reached its end, else nothing).
    void stop() override;

    int framesCount() const override;
    // The timing suffix of the overlay's log line; empty until a GPU frame was timed.
    std::string statsText() const override;
    // The size of the GPU surfaces; none on the CPU path.
    std::optional<Size> surfacePixelSize() const override;

    // Makes effect views for the overlay that show their frames on the request's panel: each picture becomes
    // the panel's drawing, stretched over it, and the mask becomes the panel's shape.
    static OverlayEffectViewFactory overlayFactory(Services services, Panels& panels);

    static FrameRateRange fxFrameRateRange(double targetFPS, int screenMaxFPS);
    // Has the output show GPU surfaces straight in our window `window` through the renderer.
    static void connectPanelWindow(Output& output, const std::weak_ptr<FXGPU>& renderer, std::uint32_t window);
    // Makes our window `window` ready ahead for GPU frames, and lets go of that again (see
    // `GpuDevice::prepareWindow`); nothing without a renderer.
    static void preparePanelWindow(ProgramGpuEffects* gpu, std::uint32_t window, WakeEffect wake);
    static void forgetPanelWindow(ProgramGpuEffects* gpu, std::uint32_t window);

    WakeEffect effect() const { return m_effect; }
    EffectDraw::Phase phase() const { return m_phase; }
    Seconds duration() const { return m_duration; }
    EffectArea area() const { return m_area; }
    // The picture now shown (empty before the first frame).
    const Image& frame() const { return m_frame; }
    const std::optional<PanelShape>& mask() const { return m_mask; }
    double cornerRadius() const { return m_cornerRadius; }
    // Bitmap pixels per view point, at most 1.
    double scale() const { return m_scale; }
    // The wake point in bitmap pixels.
    Point wake() const { return m_wake; }
    Size bitmapSize() const;
    Rect gpuKeepRect() const { return m_gpuKeepRect; }
    double nativeBackingScale() const { return m_nativeBackingScale; }
    Seconds start() const { return m_start; }
    Seconds firstVBlankAt() const { return m_firstVBlankAt; }
    int lastRenderedSlot() const { return m_lastRenderedSlot; }
    int screenNativeMaxFPS() const { return m_screenNativeMaxFPS; }
    float targetFPS() const { return m_targetFPS; }
    // The rate range of the running display link (zero before one started).
    FrameRateRange linkRange() const { return m_linkRange; }
    bool isLinked() const { return m_linked; }
    bool isStopped() const { return m_stopped; }

    // The GPU path's state, for the log and for tests.
    bool drawsOnGpu() const { return m_gpuRun != nullptr; }
    int gpuTicks() const;
    int gpuInflight() const;
    std::uint64_t gpuPresentedSeq() const;
    // GPU frames shown later than the target rate allows.
    int gpuLateFrames() const;
    bool surfacesReturned() const;
    // GPU pixels per view point.
    double gpuPixelScale() const;
    // Shows a finished GPU frame unless a newer one was shown (or the view stopped); a late frame counts
    // as a gap. Sequence 0 is always shown.
    void presentGPUFrame(const GpuSurface& surface, std::uint64_t sequence);

private:
    class Painter;
    struct GpuRun;

    std::optional<int> screenMaxFPS() const;
    void step(Seconds frameTime);
    bool paced(Seconds refresh);
    void renderFrame(double progress, Seconds time);
    void present(Image image);
    void endLink();
    static PanelShape maskFor(const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels);

    // The GPU path (FXViewGpu.cpp).
    void setUpGpu(ProgramGpuEffects& provider, const OverlayEffectRequest& request, double width, double height);
    void releaseGpu();
    void setGpuKeepRect(const Rect& viewRect);
    bool holdMaskForNextGpuFrame(PanelShape mask);
    void renderFirstGpuFrame(double progress, Seconds time);
    void startGpuLink();
    void runGpuThread();
    void gpuStep(Seconds frameTime);
    void encodeGPUFrame(double progress, Seconds time);
    std::optional<GpuSurface> renderGPUFrameSync(std::optional<Seconds> timeout, double progress, Seconds time);
    void finishGpuFrames(Seconds time);
    void endGpuThread();
    void finishGPURun(int ticks);
    void showGpuSurface(const GpuSurface& surface);
    // Runs `work` now on the main thread, else hands it to the main thread (where it runs while the view lives).
    void onMain(std::function<void()> work);
    // The effect thread shows nothing more; true when its final going-dark frame was shown.
    bool haltGpuFrames();
    void stopGpu();
    FXGPUFrameParams gpuParams(double progress, Seconds time) const;

    RunLoop& m_runLoop;
    Clock& m_clock;
    const Screens& m_screens;
    const Defaults& m_defaults;
    Output m_output;

    WakeEffect m_effect;
    EffectDraw::Phase m_phase;
    Seconds m_duration;
    EffectArea m_area;
    std::optional<std::uint32_t> m_targetScreen;
    int m_initialScreenMaxFPS = 60;
    double m_scale = 1;
    Point m_wake;
    Rect m_gpuKeepRect;
    double m_nativeBackingScale = 2;
    double m_cornerRadius = 0;
    std::optional<PanelShape> m_mask;
    std::shared_ptr<const Painter> m_painter;
    std::unique_ptr<TaskQueue> m_queue;

    Image m_frame;
    std::function<void()> m_done;
    Seconds m_start = 0;
    // When the view was made: the effect's first step.
    Seconds m_madeAt = 0;
    int m_framesCount = 0;
    int m_screenNativeMaxFPS = 60;
    float m_targetFPS = 60;
    Seconds m_firstVBlankAt = 0;
    int m_lastRenderedSlot = -1;
    std::unique_ptr<FrameSource> m_link;
    FrameRateRange m_linkRange;
    bool m_linked = false;
    bool m_inLinkCallback = false;
    bool m_drawing = false;
    bool m_reachedDarkEnd = false;
    bool m_stopped = false;
    // Frames drawn off the main thread come back only while the view lives.
    std::shared_ptr<bool> m_alive;
    // Shared with the frames in flight, which may outlive the view.
    std::shared_ptr<GpuRun> m_gpuRun;
    // The GPU frames' own thread; the view waits for it to end before it goes.
    std::unique_ptr<WorkerThread> m_gpuThread;
};

} // namespace nokto
