#include "effects/FXView.h"

#include "common/SettingsTable.h"
#include "effects/Canvas.h"
#include "effects/FXGPU.h"
#include "effects/ProgramGpuEffects.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace nokto {

namespace {

using std::numbers::pi;

// The outline of a rectangle with rounded corners, as a polygon fine enough for a bitmap.
CanvasPath roundedRect(double w, double h, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
    const struct {
        double cx, cy, from;
    } corners[] = {{w - r, r, -pi / 2}, {w - r, h - r, 0}, {r, h - r, pi / 2}, {r, r, pi}};
    std::vector<Point> points;
    for (const auto& c : corners)
        for (int i = 0; i <= 12; ++i) {
            const double angle = c.from + pi / 2 * i / 12;
            points.push_back({c.cx + r * std::cos(angle), c.cy + r * std::sin(angle)});
        }
    CanvasPath path;
    path.addPolygon(points);
    return path;
}

} // namespace

// Everything one frame needs, fixed when the view is made, so the effect queue can draw while the main
// thread goes on. It never changes after construction.
class FXView::Painter {
public:
    Painter(WakeEffect effect, EffectDraw::Phase phase, int width, int height, Point wake, double cornerRadius)
        : m_effect(effect), m_phase(phase), m_width(width), m_height(height), m_wake(wake),
          m_cornerRadius(cornerRadius), m_scene(std::make_shared<LazyScene>(width, height)) {}

    Painter(const Painter& other, double cornerRadius) : Painter(other) { m_cornerRadius = cornerRadius; }

    Image paint(double progress, Seconds time) const {
        Image image(m_width, m_height, 0);
        Canvas canvas(image);
        EffectDraw::draw(canvas, m_effect, m_phase, m_width, m_height, m_scene->get(),
                         std::clamp(progress, 0.0, 1.0), m_wake, time);
        roundCorners(canvas);
        return image;
    }

    // What a stopped view shows.
    Image rest(bool black) const {
        Image image(m_width, m_height, 0);
        if (black) {
            Canvas canvas(image);
            canvas.fillAll(Color::black());
            roundCorners(canvas);
        }
        return image;
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    // The cells the drawn effects move, made for the first frame painted (on whichever thread paints it):
    // a view whose frames are drawn on the GPU never paints, and making them would only delay its start.
    // Shared by the painter's copies, which have the same size.
    class LazyScene {
    public:
        LazyScene(int width, int height) : m_width(width), m_height(height) {}
        const EffectDraw::Scene& get() {
            std::call_once(m_made, [this] { m_scene.emplace(m_width, m_height); });
            return *m_scene;
        }

    private:
        int m_width;
        int m_height;
        std::once_flag m_made;
        std::optional<EffectDraw::Scene> m_scene;
    };

    void roundCorners(Canvas& canvas) const {
        if (m_cornerRadius > 0)
            canvas.keepInside(roundedRect(m_width, m_height, m_cornerRadius));
    }

    WakeEffect m_effect;
    EffectDraw::Phase m_phase;
    int m_width;
    int m_height;
    Point m_wake;
    double m_cornerRadius;
    std::shared_ptr<LazyScene> m_scene;
};

FXView::FXView(Services services, const OverlayEffectRequest& request)
    : m_runLoop(services.runLoop), m_clock(services.clock), m_screens(services.screens),
      m_defaults(services.defaults), m_effect(request.effect),
      m_phase(request.phase == EffectPhase::dark ? EffectDraw::Phase::dark : EffectDraw::Phase::light),
      m_duration(request.duration), m_area(request.area), m_madeAt(m_clock.uptime()),
      m_alive(std::make_shared<bool>(true)) {
    if (request.targetScreen) {
        m_targetScreen = request.targetScreen->displayNumber;
        if (std::isfinite(request.targetScreen->refreshRate))
            m_initialScreenMaxFPS = int(std::lround(std::clamp(request.targetScreen->refreshRate, 0.0, 1000.0)));
    }
    const double w = std::isfinite(request.bounds.width) ? std::max(request.bounds.width, 0.0) : 0.0;
    const double h = std::isfinite(request.bounds.height) ? std::max(request.bounds.height, 0.0) : 0.0;

    // The bitmap is at most "fxMaxSide" pixels on its longer side and never larger than the view. A stored
    // value below 1 would give no bitmap (or a negative one), so it counts as 1.
    const double maxSide = double(settings::fxMaxSide.read(m_defaults));
    const double longer = std::max(w, h);
    m_scale = longer >= 1 ? std::min(maxSide / longer, 1.0) : std::min(maxSide, 1.0);
    m_wake = {request.wakePoint.x * m_scale, request.wakePoint.y * m_scale};
    m_gpuKeepRect = request.gpuKeepRect;

    if (request.scale && *request.scale > 0) {
        m_nativeBackingScale = *request.scale;
    } else {
        const std::vector<ScreenInfo> screens = m_screens.screens();
        double largest = 0;
        for (const ScreenInfo& s : screens)
            largest = std::max(largest, s.scale);
        m_nativeBackingScale = largest > 0 ? largest : 2.0;
    }

    // No mask when the effect may cover the whole view; then a corner radius rounds the view instead.
    const bool wholeView =
        !request.keepRects ||
        (request.spandrels.empty() && request.keepRects->size() == 1 &&
         std::fabs(request.keepRects->front().x) <= 0.5 && std::fabs(request.keepRects->front().y) <= 0.5 &&
         std::fabs(request.keepRects->front().width - w) <= 0.5 &&
         std::fabs(request.keepRects->front().height - h) <= 0.5);
    if (wholeView)
        m_cornerRadius = std::max(request.cornerRadius, 0.0);
    else
        m_mask = maskFor(*request.keepRects, request.spandrels);

    const int bw = std::max(1, int(std::ceil(w * m_scale)));
    const int bh = std::max(1, int(std::ceil(h * m_scale)));
    m_painter = std::make_shared<Painter>(m_effect, m_phase, bw, bh, m_wake, m_cornerRadius * m_scale);
    m_queue = m_runLoop.makeQueue("umbrafold.fx");
    if (services.gpu)
        setUpGpu(*services.gpu, request, w, h);
}

FXView::~FXView() {
    *m_alive = false;
    releaseGpu();
    if (m_link) {
        m_link->stop();
        // The view may go away inside one of its own frame callbacks; the source is then released after it.
        // Otherwise it goes now, while the run loop that made it surely exists.
        if (m_inLinkCallback) {
            std::shared_ptr<FrameSource> link(std::move(m_link));
            m_runLoop.post([link] {});
        }
    }
}

void FXView::setOutput(Output output) { m_output = std::move(output); }

Size FXView::bitmapSize() const { return {double(m_painter->width()), double(m_painter->height())}; }

std::optional<int> FXView::screenMaxFPS() const {
    if (!m_targetScreen)
        return std::nullopt;
    for (const ScreenInfo& s : m_screens.screens())
        if (s.displayNumber == *m_targetScreen && std::isfinite(s.refreshRate))
            return int(std::lround(std::clamp(s.refreshRate, 0.0, 1000.0)));
    return std::nullopt;
}

PanelShape FXView::maskFor(const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels) {
    PanelShape shape;
    shape.rects = rects;
    for (const OverlayCornerSpandrel& spandrel : spandrels)
        if (std::optional<CornerPiece> piece = spandrel.shapePiece())
            shape.corners.push_back(*piece);
    return shape;
}

void FXView::run(std::function<void()> done, Seconds start) {
    // A stopped view stays stopped: nothing is shown and no completion is kept.
    if (m_stopped)
        return;
    m_done = std::move(done);
    m_start = start;
    m_firstVBlankAt = 0;
    m_lastRenderedSlot = -1;

    const int c = screenMaxFPS().value_or(m_initialScreenMaxFPS);
    m_screenNativeMaxFPS = c < 25 ? 24 : c;
    const std::int64_t setting = settings::frameRate.read(m_defaults);
    const int M = m_screenNativeMaxFPS;
    int target = M;
    if (setting == 0)
        target = std::min(30, M);
    else if (setting > 0)
        target = int(std::min<std::int64_t>(setting, M));
    m_targetFPS = float(target);

    renderFrame(0, start);
}

FXView::FrameRateRange FXView::fxFrameRateRange(double targetFPS, int M) {
    const int T = int(std::lround(std::isfinite(targetFPS) ? targetFPS : 0.0));
    const int T2 = std::max(T, 24);
    if (M < 24)
        return {24, 24, 24};
    if (M <= T2)
        return {M, M, M};
    if (M % T2 == 0)
        return {T2, T2, T2};
    // The link runs at the screen's rate and pacing drops the surplus refreshes.
    return {T2, M, M};
}

void FXView::startDisplayLink(Seconds time) {
    if (m_stopped)
        return;
    m_start = time;
    m_firstVBlankAt = 0;
    m_lastRenderedSlot = -1;
    endLink();
    m_linkRange = fxFrameRateRange(m_targetFPS, m_screenNativeMaxFPS);
    m_linked = true;
    // GPU frames are paced on their own thread.
    if (m_gpuRun) {
        startGpuLink();
        return;
    }
    m_link = m_runLoop.makeFrameSource(m_linkRange.preferred);
    std::weak_ptr<bool> alive = m_alive;
    m_link->start([this, alive](Seconds frameTime) {
        if (!alive.lock())
            return;
        m_inLinkCallback = true;
        step(frameTime);
        if (alive.lock())
            m_inLinkCallback = false;
    });
}

void FXView::endLink() {
    m_linked = false;
    if (m_link)
        m_link->stop();
}

bool FXView::paced(Seconds v) {
    const long T = std::lround(m_targetFPS);
    const int M = m_screenNativeMaxFPS;
    const bool pacing = T < 1 || (M >= 24 && T < M) || (M < 24 && T <= 23);
    if (!pacing)
        return true;
    long slot = 0;
    if (m_firstVBlankAt <= 0 || v <= m_firstVBlankAt) {
        m_firstVBlankAt = v;
    } else {
        // The 0.15 absorbs timestamp jitter: a refresh just short of a slot boundary still counts.
        slot = long((v - m_firstVBlankAt) * double(m_targetFPS) + 0.15);
    }
    if (slot <= m_lastRenderedSlot)
        return false;
    m_lastRenderedSlot = int(slot);
    return true;
}

void FXView::step(Seconds frameTime) {
    if (!m_linked)
        return;
    const Seconds now = m_clock.uptime();
    if (m_duration > 0) {
        const double p = (now - m_start) / m_duration;
        // A refresh that lands on the end, give or take the rounding of the clock, is the end.
        if (p < 1 - 1e-9) {
            if (!paced(frameTime > 0 ? frameTime : now) || m_drawing)
                return;
            m_drawing = true;
            std::shared_ptr<const Painter> painter = m_painter;
            std::weak_ptr<bool> alive = m_alive;
            RunLoop* loop = &m_runLoop;
            m_queue->async([this, painter, alive, loop, p, now] {
                auto image = std::make_shared<Image>(painter->paint(p, now));
                loop->post([this, alive, image] {
                    if (!alive.lock())
                        return;
                    m_drawing = false;
                    // A frame that comes back after the final one was shown is dropped.
                    if (m_linked)
                        present(std::move(*image));
                });
            });
            return;
        }
    }
    // The end: the final frame is drawn here, so a frame still on the queue can only come back after it
    // and is then dropped.
    endLink();
    renderFrame(1, now);
    std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(); // may destroy this view: nothing follows
}

void FXView::renderFrame(double progress, Seconds time) {
    if (m_stopped)
        return;
    if (m_gpuRun) {
        renderFirstGpuFrame(progress, time);
        return;
    }
    present(m_painter->paint(progress, time));
    // Remembered so that stopping a finished going-dark effect keeps the screen black.
    if (progress >= 1 && m_phase == EffectDraw::Phase::dark)
        m_reachedDarkEnd = true;
}

void FXView::present(Image image) {
    if (m_stopped)
        return;
    ++m_framesCount;
    m_frame = std::move(image);
    if (m_output.present)
        m_output.present(m_frame);
}

void FXView::updateKeepRects(const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels,
                             std::optional<Rect> gpuKeepRect) {
    if (!m_mask && m_cornerRadius > 0) {
        // A mask replaces the rounded corners.
        m_cornerRadius = 0;
        m_painter = std::make_shared<Painter>(*m_painter, 0.0);
    }
    const bool hadMask = m_mask.has_value();
    // The eclipse keeps the keep rectangle it started with.
    if (gpuKeepRect && m_effect != WakeEffect::eclipse) {
        m_gpuKeepRect = *gpuKeepRect;
        setGpuKeepRect(*gpuKeepRect);
    }
    // While GPU frames run, a changed mask shows together with the next frame.
    if (hadMask && holdMaskForNextGpuFrame(maskFor(rects, spandrels)))
        return;
    m_mask = maskFor(rects, spandrels);
    if (m_output.maskChanged)
        m_output.maskChanged(m_mask);
}

void FXView::stop() {
    endLink();
    m_done = nullptr;
    if (m_stopped)
        return;
    // From here the effect thread shows nothing more.
    const bool darkEnd = haltGpuFrames() || m_reachedDarkEnd;
    // A going-dark effect that had reached its end stays black; anything else clears.
    Image rest = m_painter->rest(darkEnd);
    m_stopped = true;
    m_frame = std::move(rest);
    if (m_output.present)
        m_output.present(m_frame);
    stopGpu();
}

// GPU frames go straight into the panel's window; the window is known by number, as the panel may go before
// the view. The renderer is held weakly: views may outlive it at the end of the run.
void FXView::connectPanelWindow(Output& output, const std::weak_ptr<FXGPU>& renderer, std::uint32_t window) {
    if (window == 0)
        return;
    output.showSurface = [renderer, window](const GpuSurface& surface) {
        const std::shared_ptr<FXGPU> gpu = renderer.lock();
        return gpu && gpu->presentInWindow(surface, window);
    };
    output.surfacesDone = [renderer, window] {
        if (const std::shared_ptr<FXGPU> gpu = renderer.lock())
            gpu->forgetWindow(window);
    };
}

// A panel made ready ahead that no GPU frame will use lets go of what the device holds for its window.
void FXView::forgetPanelWindow(ProgramGpuEffects* gpu, std::uint32_t window) {
    if (window == 0 || !gpu)
        return;
    if (const std::shared_ptr<FXGPU> renderer = gpu->made())
        renderer->forgetWindow(window);
}

// A prepared wake panel's window gets ready for GPU frames of the wake's effect while the black rests.
void FXView::preparePanelWindow(ProgramGpuEffects* gpu, std::uint32_t window, WakeEffect wake) {
    if (window == 0 || !gpu)
        return;
    if (FXGPU* renderer = gpu->shared())
        renderer->prepareWindow(window, gpuKind(wake));
}

OverlayEffectViewFactory FXView::overlayFactory(Services services, Panels& panels) {
    return [services, &panels](const OverlayEffectRequest& request) -> std::shared_ptr<OverlayEffectView> {
        // Without a compositor a panel cannot show a frame's translucency: no GPU frames then.
        Services own = services;
        if (!panels.compositing())
            own.gpu = nullptr;
        auto view = std::make_shared<FXView>(own, request);
        const PanelId panel = request.panel;
        const Rect bounds{0, 0, request.bounds.width, request.bounds.height};
        panels.setShape(panel, view->mask());
        Output output{[&panels, panel, bounds](const Image& image) {
                          DrawItem item;
                          item.kind = DrawItem::Kind::image;
                          item.rect = bounds;
                          item.image = image;
                          Drawing drawing;
                          drawing.items.push_back(std::move(item));
                          panels.setDrawing(panel, std::move(drawing));
                      },
                      [&panels, panel](const std::optional<PanelShape>& mask) { panels.setShape(panel, mask); }};
        if (view->drawsOnGpu())
            connectPanelWindow(output, own.gpu->sharedRef(), panels.windowNumber(panel));
        view->setOutput(std::move(output));
        return view;
    };
}

} // namespace nokto
